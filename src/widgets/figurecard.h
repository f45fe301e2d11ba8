#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace shop {

// A small card with a caption and an icon above one figure, in a filled colour. The screens
// that show totals lay them out in rows. An empty icon name shows no icon; with no caption
// and no icon the card shows its figure alone.
class FigureCard : public QFrame
{
    Q_OBJECT
public:
    FigureCard(const QString& caption, const QString& icon, const QColor& iconColour,
               const QColor& fill, QWidget* parent = nullptr);
    void setFigure(const QString& figure);
    // A card in a row too narrow for its longest line breaks its lines between words, so that
    // the row never makes its page, and so the window, wider than the screen.
    void setWordWrap(bool wrap);
    // As given (what the card shows leaves out the blanks that end its inner lines).
    QString figure() const;
    // Screens that hide a figure from some users change the caption too.
    void setCaption(const QString& caption);
    QString caption() const;

private:
    QLabel* m_caption;
    QLabel* m_figure;
    QString m_text; // as given
};

} // namespace shop
