#include "widgets/countbadge.h"

#include <QFontMetricsF>
#include <QPainter>

namespace shop {

CountBadge::CountBadge(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_spin.start();
}

void CountBadge::showCountSoon(qsizetype count)
{
    m_busy = true;
    m_spin.start();
    update();
    QTimer::singleShot(0, this, [this, count] {
        m_busy = false;
        m_count = count;
        m_spin.stop();
        update();
        emit counted(count);
    });
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(rect());
    if (m_busy) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(rect().adjusted(4, 4, -4, -4), -m_angle * 16, 270 * 16);
        return;
    }
    // The digits inside the circle: the square the circle holds, the size lowered until the
    // count fits there (a shop with thousands of low lots still reads them in the badge).
    const QString digits = QString::number(m_count);
    const QRectF inside = QRectF(rect()).adjusted(kSize * 0.15, kSize * 0.15, -kSize * 0.15, -kSize * 0.15);
    QFont small = font();
    int pixels = 11;
    for (;; --pixels) {
        small.setPixelSize(pixels);
        const QFontMetricsF metrics(small);
        const QRectF ink = metrics.tightBoundingRect(digits);
        if (pixels <= 5 || (ink.width() <= inside.width() && ink.height() <= inside.height()))
            break;
    }
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, digits);
}

} // namespace shop
