#include "widgets/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace shop {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Below its whole text it shrinks; it never asks for more than its text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    // A few characters (or the kept letters of its own text) and the ellipsis, or the whole
    // text when shorter.
    const QString start = m_keptLetters > 0 ? text().left(m_keptLetters) : QStringLiteral("MMMM");
    const int few = fontMetrics().horizontalAdvance(start + QChar(0x2026)) + 1 +
                    contentsMargins().left() + contentsMargins().right();
    return {std::min(whole.width(), few), whole.height()};
}

void ElidedLabel::setKeptLetters(int count)
{
    m_keptLetters = count;
    updateGeometry();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // A cut text is set apart in its own direction: its "…" stands where the text ends (at the
    // right of a French name in an Arabic screen).
    QString shown = shownText();
    if (shown != text())
        shown = QChar(text().isRightToLeft() ? 0x202B : 0x202A) + shown + QChar(0x202C);
    style()->drawItemText(&painter, room, int(align), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace shop
