#include "widgets/countbadge.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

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
    // The button it stands on may be laid out (and so resized) after the badge was placed.
    if (parent)
        parent->installEventFilter(this);
}

bool CountBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        fit();
    return QWidget::eventFilter(watched, event);
}

QFont CountBadge::digitsFont() const
{
    QFont digits = font();
    digits.setPixelSize(kDigits);
    digits.setBold(true);
    return digits;
}

void CountBadge::fit()
{
    const int digits =
        m_busy ? 0 : qCeil(QFontMetricsF(digitsFont()).horizontalAdvance(QString::number(m_count)));
    setFixedSize(std::max(kSize, digits + 8), kSize);
    if (QWidget* button = parentWidget())
        move(button->isRightToLeft() ? button->width() - width() : 0, 0);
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
        fit();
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
    painter.drawRoundedRect(QRectF(rect()), kSize / 2.0, kSize / 2.0);
    if (m_busy) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(rect().adjusted(4, 4, -4, -4), -m_angle * 16, 270 * 16);
        return;
    }
    // The digits at their one readable size, centred: the badge is as wide as they need (a
    // shop with thousands of low lots still reads them).
    painter.setFont(digitsFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_count));
}

} // namespace shop
