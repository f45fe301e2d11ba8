/*
 * Draws a checkbox as a sliding switch: a rounded track, a round knob at one end and the text
 * beside it, all sized from the font's line height. sizeHint and paintEvent share the same
 * helpers, so the drawing fits the size hinted. trackRect mirrors the track for right-to-left
 * layouts. A click anywhere on the widget, text included, toggles it.
 */
#include "widgets/switch.h"

#include <QPainter>
#include <QStyle>

namespace shop {
namespace {

// The track is as high as a line of the text and twice as wide; the knob a little larger.
int trackHeight(const QFontMetrics& metrics)
{
    // At least 12 pixels so a small font still gives a usable track; a font 18 high gives a track
    // 16 high and 32 wide, and a gap of 6.
    return qMax(12, metrics.height() - 2);
}

int trackWidth(const QFontMetrics& metrics)
{
    return 2 * trackHeight(metrics);
}

int gap(const QFontMetrics& metrics)
{
    return metrics.height() / 3;
}

} // namespace

Switch::Switch(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize Switch::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = text().isEmpty() ? 0 : gap(metrics) + metrics.horizontalAdvance(text());
    const int knob = trackHeight(metrics) + 4;
    // The knob is 4 taller than the track and overhangs each end by 2, hence the 4 extra width and
    // the margin; a font 18 high with no text hints 36 by 22.
    return {trackWidth(metrics) + 4 + textWidth, qMax(knob, metrics.height()) + 2};
}

QRect Switch::trackRect() const
{
    const QFontMetrics metrics = fontMetrics();
    const QRect track(2, (height() - trackHeight(metrics)) / 2, trackWidth(metrics),
                      trackHeight(metrics));
    // Placed at x 2 as if left to right, then flipped to the right edge when the layout runs right
    // to left.
    return QStyle::visualRect(layoutDirection(), rect(), track);
}

bool Switch::hitButton(const QPoint& pos) const
{
    // Any point of the widget counts, so a click on the text toggles the switch too.
    return rect().contains(pos);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool on = isChecked();
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;

    QColor trackColour = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    trackColour.setAlphaF(on ? 0.5f : 0.6f);
    // Disabled overrides both alphas, so on and off look equally faded.
    if (!isEnabled())
        trackColour.setAlphaF(0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, radius, radius);

    // The knob sits at the end side when on; the ends swap in a right-to-left screen.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    const qreal knob = track.height() + 4;
    // The centre sits a radius in from the track's end, so the wider knob overhangs both track
    // edges equally.
    const QPointF centre(atRight ? track.right() - radius : track.left() + radius,
                         track.center().y());
    QColor knobColour = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Light);
    if (!isEnabled())
        knobColour = pal.color(QPalette::Disabled, QPalette::Button);
    painter.setPen(QPen(pal.color(QPalette::Shadow).lighter(250), 0.8));
    painter.setBrush(knobColour);
    painter.drawEllipse(centre, knob / 2, knob / 2);
    if (hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The focus ring lies 2 pixels outside the knob so it stays visible over the knob's own
        // outline.
        painter.drawEllipse(centre, knob / 2 + 2, knob / 2 + 2);
    }

    if (text().isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    // The text starts past the track, the knob's 4-pixel overhang and the gap, reaching the right
    // edge before it is mirrored for right to left.
    QRect textRect(trackRect().width() + 4 + gap(metrics), 0, 0, height());
    textRect.setRight(width() - 1);
    textRect = QStyle::visualRect(layoutDirection(), rect(), textRect);
    painter.setPen(
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
}

} // namespace shop
