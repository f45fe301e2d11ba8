#include "widgets/marquee.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>

namespace shop {

Marquee::Marquee(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setLayoutDirection(Qt::LeftToRight);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double Marquee::offsetAt(const Timing& timing, double distance, qint64 msIntoRun)
{
    // The speed rises linearly from 0 to the velocity (so the distance grows with the square of
    // the time), holds, and falls back to 0 on an ease-out curve that meets it without a jump.
    const double ta = timing.accelerationMs / 1000.0;
    const double td = timing.decelerationMs / 1000.0;
    const double accelerating = timing.velocity * ta / 2;
    const double decelerating = timing.velocity * td / 2;
    const double steady = std::max(0.0, distance - accelerating - decelerating);
    const double tl = steady / timing.velocity;
    const qint64 roundMs = qint64((ta + tl + td) * 1000) + timing.pauseMs;
    const double t = double(msIntoRun % std::max<qint64>(roundMs, 1)) / 1000.0;
    double moved = 0;
    if (t < ta) {
        const double p = t / ta;
        moved = accelerating * p * p;
    } else if (t < ta + tl) {
        moved = accelerating + timing.velocity * (t - ta);
    } else if (t < ta + tl + td) {
        const QEasingCurve easeOut(QEasingCurve::OutQuad);
        moved = accelerating + steady + decelerating * easeOut.valueForProgress((t - ta - tl) / td);
    } else {
        return 0; // the pause: the next copy stands where the first one started
    }
    return std::min(moved, distance);
}

double Marquee::roundDistance() const
{
    return fontMetrics().horizontalAdvance(m_text) + m_timing.blankSpace;
}

QSize Marquee::sizeHint() const
{
    return {200, fontMetrics().height()};
}

void Marquee::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double distance = roundDistance();
    const double x = m_timing.startPadding -
                     offsetAt(m_timing, distance, m_clock.isValid() ? m_clock.elapsed() : 0);
    const int baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(palette().color(QPalette::WindowText));
    // The copy that follows fills the blank left behind, so the line never runs dry.
    for (double start = x; start < width(); start += distance)
        painter.drawText(QPointF(start, baseline), m_text);
}

void Marquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_clock.isValid())
        m_clock.start();
    m_frames.start();
}

void Marquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

} // namespace shop
