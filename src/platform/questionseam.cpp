/*
 * Puts a question to the user in a dialog with buttons worded by the caller, and reports the
 * pressed button's index through a callback, or replays an answer a test has set. Two
 * function-local statics hold the test state: the one pending answer and the list of questions
 * asked. ask() always records the question first, then either schedules the preset answer or
 * builds the dialog, whose finished signal turns the result code into a button index.
 */
#include "platform/questionseam.h"
#include "settings/preferencestore.h"
#include "widgets/dialogplacement.h"
#include "widgets/language.h"
#include "widgets/questionscans.h"
#include "widgets/tapoutside.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {
namespace {

// Dialog result codes of the buttons; below them, Rejected means closed without a button.
constexpr int kFirstButton = QDialog::Accepted + 1;

// Empty unless a test has set an answer; ask() takes it and empties it, so one set answer serves
// exactly one question.
std::optional<int>& nextAnswer()
{
    static std::optional<int> answer;
    return answer;
}

QList<Question>& askedList()
{
    static QList<Question> list;
    return list;
}

} // namespace

void QuestionSeam::ask(QWidget* parent, const Question& question, std::function<void(int)> answered)
{
    Q_ASSERT(parent);
    askedList().append(question);
    // std::exchange reads and clears the answer in one step; for example, after setNextAnswer(1),
    // the first ask() is answered 1 and the second shows a real dialog.
    if (const std::optional<int> answer = std::exchange(nextAnswer(), std::nullopt)) {
        // The zero timer runs the callback after ask() has returned, as a real dialog would; tying
        // it to parent drops it if parent is destroyed first.
        QTimer::singleShot(
            0, parent, [answered = std::move(answered), button = *answer] { answered(button); });
        return;
    }

    // A plain dialog rather than a message box: a message box with two buttons of its own
    // cannot be closed without pressing one, and closing must be possible (no answer).
    auto* dialog = new QDialog(parent);
    // The dialog is owned by parent while open and deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPalette(parent->palette());
    dialog->setWindowTitle(question.title);
    auto* layout = new QVBoxLayout(dialog);
    if (!question.icon.isNull()) {
        auto* icon = new QLabel(dialog);
        icon->setObjectName(QStringLiteral("questionIcon"));
        icon->setPixmap(question.icon.pixmap(QSize(question.iconSize, question.iconSize),
                                             dialog->devicePixelRatioF()));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
    }
    auto* text = new QLabel(question.text, dialog);
    text->setObjectName(QStringLiteral("questionText"));
    text->setWordWrap(true);
    if (question.textBox.isEmpty()) {
        layout->addWidget(text);
    } else {
        auto* box = new QScrollArea(dialog);
        box->setObjectName(QStringLiteral("questionTextBox"));
        box->setWidgetResizable(true);
        box->setWidget(text);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeading);
        const QScreen* screen =
            parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        // With no screen at all, 1280 x 800 is assumed; textBox shares of 0.5 x 0.4 then give a
        // 640 x 320 box.
        const QSize free = screen ? screen->availableGeometry().size() : QSize(1280, 800);
        box->setFixedSize(qRound(free.width() * question.textBox.width()),
                          qRound(free.height() * question.textBox.height()));
        layout->addWidget(box, 0, Qt::AlignHCenter);
    }
    // Names what a scanner typed while the question was open: no code answers it.
    auto* scans = new QLabel(dialog);
    scans->setObjectName(QStringLiteral("questionScans"));
    scans->setWordWrap(true);
    scans->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    scans->hide();
    layout->addWidget(scans);
    auto* buttons = new QDialogButtonBox(dialog);
    for (qsizetype i = 0; i < question.buttons.size(); ++i) {
        QPushButton* button = buttons->addButton(question.buttons[i], QDialogButtonBox::ActionRole);
        // Button i finishes with kFirstButton + i, so every button code lies above both Accepted
        // and Rejected and none can be taken for a plain close.
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, i] { dialog->done(kFirstButton + int(i)); });
    }
    layout->addWidget(buttons);
    guardQuestionFromScans(dialog, scans, Language::read(PreferenceStore::instance()));
    QObject::connect(dialog, &QDialog::finished, parent,
                     [answered = std::move(answered)](int result) {
                         // For example, the second button (i 1) finishes with 3 and is answered 1;
                         // a close gives Rejected, 0, answered -1. With parent as context,
                         // answered does not run once parent is gone.
                         answered(result >= kFirstButton ? result - kFirstButton : -1);
                     });
    if (question.closesOnTapOutside) {
        // The helper keeps the screens beneath from taking input in place of the modality.
        closeOnTapOutside(dialog);
        openDialog(dialog, {}, DialogOpening::Modeless);
    } else {
        openDialog(dialog);
    }
}

// Overwrites any earlier answer not yet used.
void QuestionSeam::setNextAnswer(int button)
{
    nextAnswer() = button;
}

const QList<Question>& QuestionSeam::asked()
{
    return askedList();
}

void QuestionSeam::clearAsked()
{
    askedList().clear();
}

} // namespace shop
