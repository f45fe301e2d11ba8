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
    // A few characters and the ellipsis, or the whole text when shorter.
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMMM\u2026")) + contentsMargins().left() +
                    contentsMargins().right();
    return {std::min(whole.width(), few), whole.height()};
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
    style()->drawItemText(&painter, room, int(align), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace shop
