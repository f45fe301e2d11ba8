/*
 * Draws a grey track, a coloured fill from the leading edge and a centred label, easing the fill
 * toward each new fraction. `setFraction` stores the target and restarts the animation from the
 * value now drawn. Each animation step writes `m_shown` and repaints, and `paintEvent` reads only
 * `m_shown`. So `fraction()` gives the target at once, while `shown()` catches up over a second.
 */
#include "sales/percentbar.h"

#include <QPainter>
#include <QVariantAnimation>

namespace shop {

PercentBar::PercentBar(const QColor& fill, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(1000);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
    setMinimumHeight(12);
}

void PercentBar::setFraction(double fraction)
{
    fraction = qBound(0.0, fraction, 1.0);
    // Setting the same target again leaves any running animation alone rather than restarting it.
    if (fraction == m_target)
        return;
    m_target = fraction;
    m_animation->stop();
    // Starting from the drawn value, not the old target, lets a change that comes mid-animation
    // continue without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(fraction);
    m_animation->start();
}

void PercentBar::setLabel(const QString& label)
{
    m_label = label;
    update();
}

void PercentBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    painter.fillRect(track, QColor(224, 224, 224));
    QRectF filled = track;
    // `m_shown` stays within 0 to 1 because the animation only runs between clamped values: at
    // 0.25 on a 200-pixel bar, the fill is 50 pixels wide.
    filled.setWidth(track.width() * m_shown);
    // The fill grows from the leading edge: the right one in a right-to-left screen.
    if (layoutDirection() == Qt::RightToLeft)
        filled.moveRight(track.right());
    painter.fillRect(filled, m_fill);
    painter.setPen(Qt::black);
    painter.drawText(track, Qt::AlignCenter, m_label);
}

} // namespace shop
