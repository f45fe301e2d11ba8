/*
 * Paints a picture scaled to cover the widget and places each child by fractions of the widget's
 * current size. Children are laid out again on each resize, and a child is forgotten when it is
 * destroyed.
 */
#include "backdrop.h"

#include <QPainter>

namespace shop {

Backdrop::Backdrop(const QString& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {}

void Backdrop::place(QWidget* child, const QRectF& fractions)
{
    child->setParent(this);
    m_places.insert(child, fractions);
    // Dropping a destroyed child keeps layoutChildren from touching a deleted widget.
    connect(child, &QObject::destroyed, this, [this, child] { m_places.remove(child); });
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
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        const QRectF& f = it.value();
        // A height fraction of zero or less takes the child's size hint. A y of 0.33 in a widget
        // 600 high places the child at 198.
        const int h = f.height() > 0 ? qRound(f.height() * height()) : it.key()->sizeHint().height();
        it.key()->setGeometry(qRound(f.x() * width()), qRound(f.y() * height()),
                              qRound(f.width() * width()), h);
    }
}

} // namespace shop
