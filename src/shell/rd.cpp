#include "rd.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/language.h"

#include <QButtonGroup>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

namespace shop {
namespace {

// The radio discs drawn large in the text's own colour: a ring, and a dot half as wide inside
// the chosen one. The style's discs are filled with the field colour, which on the night
// theme is as dark as the dialog, with a dot too small to tell which language is chosen.
class ClearRadioStyle : public QProxyStyle
{
public:
    // The program's own style underneath, whatever the platform's would be.
    ClearRadioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return kDisc;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QColor ink = option->palette.color(QPalette::WindowText);
        const QRectF disc = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(disc);
        if (option->state & State_On) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            const double inset = disc.width() / 4;
            painter->drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
    }

private:
    static constexpr int kDisc = 22;
};

} // namespace

rd::rd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rd"));
    auto* layout = new QVBoxLayout(this);
    m_arabic = new QRadioButton(QStringLiteral("العربية"));
    m_french = new QRadioButton(QStringLiteral("Francais"));
    auto* discs = new ClearRadioStyle;
    discs->setParent(this);
    for (QRadioButton* radio : {m_arabic, m_french})
        radio->setStyle(discs);
    auto* group = new QButtonGroup(this);
    group->addButton(m_arabic);
    group->addButton(m_french);
    layout->addWidget(m_arabic);
    layout->addWidget(m_french);
    // The language the screens show is the one checked when the dialog opens.
    (Language::read(PreferenceStore::instance()).isFrench() ? m_french : m_arabic)
        ->setChecked(true);
    connect(m_arabic, &QRadioButton::clicked, this,
            [] { getlangage(QLatin1String(values::arabe)); });
    connect(m_french, &QRadioButton::clicked, this,
            [] { getlangage(QLatin1String(values::francer)); });
}

void rd::getlangage(const QString& value)
{
    PreferenceStore::instance().setText(QLatin1String(keys::langage), value);
}

} // namespace shop
