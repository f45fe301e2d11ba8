/*
 * Keeps the badge sized and pinned to its button. Each change of content calls place, and so does
 * each resize or layout-direction change of the button that the event filter sees.
 */
#include "counter/countbadge.h"

#include "widgets/icons.h"

#include <QEvent>

namespace shop {

namespace {
constexpr int kSide = 18;
}

CountBadge::CountBadge(QWidget* button) : QLabel(button)
{
    setObjectName(QStringLiteral("badge"));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(kSide, kSide);
    // Clicks pass through to the button beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel { background: #e53935; color: white; border-radius: %1px;"
                                 " font-size: 11px; font-weight: bold; padding: 0 3px; }")
                      .arg(kSide / 2));
    button->installEventFilter(this);
    setBusy();
}

void CountBadge::setBusy()
{
    m_count.reset();
    setFont(icons::font(12));
    setText(icons::glyph(QStringLiteral("hourglass_empty")));
    place();
}

void CountBadge::setCount(qsizetype count)
{
    m_count = count;
    setFont(QFont());
    setText(QString::number(count));
    place();
}

bool CountBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        place();
    // Returning false lets the button handle the event as usual.
    return false;
}

void CountBadge::place()
{
    adjustSize();
    // The height stays kSide and the width never drops below it, so one digit sits in a circle and
    // longer counts stretch it into a pill.
    resize(qMax(kSide, width()), kSide);
    // The start corner: the left in a left-to-right bar, the right in an Arabic one.
    const auto* button = parentWidget();
    const int x = button->layoutDirection() == Qt::RightToLeft ? button->width() - width() : 0;
    move(x, 0);
    raise();
}

} // namespace shop
