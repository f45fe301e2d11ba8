/*
 * Paints a round button: the circle, the largest that fits the widget and centred in it, is filled
 * with the fill colour, then shows either the picture cropped to the circle or a drawn shop front
 * in the window text colour.
 */
#include "logobutton.h"

#include <QPainter>
#include <QPainterPath>

namespace shop {

LogoButton::LogoButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void LogoButton::setPicture(const QString& path)
{
    // An empty or unreadable path leaves a null pixmap, so the next paint draws the shop front.
    m_picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void LogoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 120×80 button gives a circle of side 80 starting at x 20, y 0.
    const int side = qMin(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, m_fill);
    if (!m_picture.isNull()) {
        painter.setClipPath(clip);
        // Expanding scaling covers the whole circle and the clip cuts the rest: a 200×100 picture
        // in a circle of 80 becomes 160×80, centred.
        const QSize scaled =
            m_picture.size().scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center().x() - scaled.width() / 2.0,
                            circle.center().y() - scaled.height() / 2.0, scaled.width(),
                            scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target.toRect(), m_picture);
        return;
    }
    // A shop front: awning and door.
    painter.setPen(QPen(palette().color(QPalette::WindowText), side / 24.0));
    const QRectF shop = circle.adjusted(side * 0.28, side * 0.3, -side * 0.28, -side * 0.28);
    painter.drawRect(shop.adjusted(0, shop.height() * 0.3, 0, 0));
    painter.drawLine(shop.topLeft(), shop.topRight());
    painter.drawLine(QPointF(shop.left(), shop.top()),
                     QPointF(shop.left() - side * 0.04, shop.top() + shop.height() * 0.3));
    painter.drawLine(QPointF(shop.right(), shop.top()),
                     QPointF(shop.right() + side * 0.04, shop.top() + shop.height() * 0.3));
    const QRectF door(shop.center().x() - shop.width() * 0.12, shop.top() + shop.height() * 0.6,
                      shop.width() * 0.24, shop.height() * 0.4);
    painter.drawRect(door);
}

} // namespace shop
