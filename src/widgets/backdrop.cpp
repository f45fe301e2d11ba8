#include "backdrop.h"

#include <QPainter>

namespace shop {

Backdrop::Backdrop(const QString& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {}

void Backdrop::place(QWidget* child, const QRectF& fractions)
{
    child->setParent(this);
    m_places.append({child, fractions});
    layoutChildren();
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Cover the whole area, cropping what overflows, as a background picture does.
    const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_picture);
}

void Backdrop::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void Backdrop::layoutChildren()
{
    for (const Place& place : std::as_const(m_places)) {
        if (!place.child)
            continue; // a child deleted since it was placed
        const QRectF& f = place.fractions;
        const int h = f.height() > 0 ? qRound(f.height() * height()) : place.child->sizeHint().height();
        place.child->setGeometry(qRound(f.x() * width()), qRound(f.y() * height()),
                                 qRound(f.width() * width()), h);
    }
}

} // namespace shop
