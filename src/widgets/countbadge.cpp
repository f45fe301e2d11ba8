#include "widgets/countbadge.h"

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
    QFont small = font();
    small.setPixelSize(m_count > 99 ? 8 : 11);
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_count));
}

} // namespace shop
