#include "stop.h"

#include "settings/preferencestore.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace shop {
namespace {

// Size of the warning sign, in pixels.
constexpr int kSignSize = 300;
const QColor kRed(0xF4, 0x43, 0x36);

// White on the red, or black where white would not read on it (the message's text).
QLabel* inkedLabel(const QString& text, const QFont& font, const QColor& ink)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ink);
    label->setPalette(pal);
    return label;
}

} // namespace

stop::stop(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stop"));
    const Language lang = Language::read(PreferenceStore::instance());
    setLayoutDirection(lang.direction());

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    // The sign, an icon, shows white on the red; the message's white would not read on it.
    QLabel* sign =
        inkedLabel(icons::glyph(QStringLiteral("dangerous")), icons::font(kSignSize), Qt::white);
    sign->setObjectName(QStringLiteral("sign"));
    layout->addWidget(sign);

    QFont font = this->font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    font.setPixelSize(qMax(12, qRound((screen ? screen->size().width() : 1280) * 0.05)));
    m_text = inkedLabel(lang.pick(QStringLiteral("Vous n'êtes pas autorisé à entrer"),
                                  QStringLiteral("غير مسموح لك بالدخول")),
                        font, keptOrInk(Qt::white, kRed));
    m_text->setObjectName(QStringLiteral("message"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    layout->addStretch();
}

QString stop::message() const
{
    return m_text->text();
}

void stop::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kRed);
}

} // namespace shop
