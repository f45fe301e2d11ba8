#pragma once

#include <QIcon>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace shop {

// A question put to the user in a dialog with buttons of our own wording.
struct Question {
    QString title;
    QString text;
    QStringList buttons; // left to right
    QIcon icon = {};     // shown above the text when set, `iconSize` pixels square
    int iconSize = 0;
    // A long text in a scrolling box of these shares of the screen (width, height); empty:
    // the text as a plain paragraph.
    QSizeF textBox = {};
    // A tap outside the dialog closes it as if no button was pressed (answered gets -1).
    bool closesOnTapOutside = false;
};

// Questions that tests can answer. ask() shows a dialog window-modal over parent and returns
// at once (no nested event loop); answered gets the index of the pressed button, or -1 when
// the dialog was closed in another way. It does not run if parent is gone by then.
class QuestionSeam
{
public:
    static void ask(QWidget* parent, const Question& question, std::function<void(int)> answered);

    // Tests: the next question is not shown but answered with this index on the next turn of
    // the event loop (-1: closed without a button).
    static void setNextAnswer(int button);
    // Tests: every question asked since the last clear, shown or answered.
    static const QList<Question>& asked();
    static void clearAsked();

    QuestionSeam() = delete;
};

} // namespace shop
