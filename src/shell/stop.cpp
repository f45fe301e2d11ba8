#include "stop.h"

#include "widgets/language.h"
#include "settings/preferencestore.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace shop {
namespace {

// The "dangerous" sign: a white octagon outline with a cross.
class DangerSign : public QWidget
{
public:
    explicit DangerSign(int size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = width();
        const QPointF c(s / 2, s / 2);
        QPainterPath octagon;
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45.0 * i) * std::numbers::pi / 180.0;
            const QPointF pt(c.x() + s * 0.42 * std::cos(a), c.y() + s * 0.42 * std::sin(a));
            i == 0 ? octagon.moveTo(pt) : octagon.lineTo(pt);
        }
        octagon.closeSubpath();
        p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(octagon);
        const double k = s * 0.16;
        p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
        p.drawLine(c + QPointF(k, -k), c + QPointF(-k, k));
    }
};

} // namespace

stop::stop(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stop"));
    const Language lang = Language::read(PreferenceStore::instance());
    setLayoutDirection(lang.direction());

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new DangerSign(300), 0, Qt::AlignHCenter);
    m_text = new QLabel(lang.pick(QStringLiteral("Vous n'êtes pas autorisé à entrer"),
                                  QStringLiteral("غير مسموح لك بالدخول")));
    m_text->setObjectName(QStringLiteral("message"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    font.setPixelSize(qMax(12, qRound((screen ? screen->size().width() : 1280) * 0.05)));
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(pal);
    layout->addWidget(m_text);
    layout->addStretch();
}

QString stop::message() const
{
    return m_text->text();
}

void stop::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0xF4, 0x43, 0x36));
}

} // namespace shop
