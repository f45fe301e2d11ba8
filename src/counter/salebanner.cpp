#include "counter/salebanner.h"

#include <QLabel>

#include "records/numberformat.h"
#include "widgets/theme.h"

namespace shop::sale {

QString bannerText(double total, double credit, const Language& language)
{
    if (language.isFrench())
        return u" Total:" + formatMoney(total) + u"DA " + u"    Crèdit:" + formatMoney(credit) +
               u"DA ";
    return u"المجموع " + formatMoney(total) + u" دج" + u"     الباقي: " + formatMoney(credit) +
           u"دج ";
}

QLabel* totalsBanner(const QColor& colour, int fontPixels)
{
    auto* banner = new QLabel;
    banner->setObjectName(QStringLiteral("totals"));
    banner->setAlignment(Qt::AlignCenter);
    // White on the theme colour, or black where white would not read on it (a light pick, or
    // the see-through fill over the light window); set again when the theme changes.
    followInk(banner, colour, [banner, colour, fontPixels](const QColor&) {
        const QColor ink = keptOrInk(Qt::white, colour, 4.5);
        banner->setStyleSheet(
            QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); color: %5;"
                           " border-radius: 20px; font-family: 'Share Tech Mono';"
                           " font-size: %6px; }")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue())
                .arg(colour.alpha())
                .arg(ink.name())
                .arg(fontPixels));
    });
    return banner;
}

} // namespace shop::sale
