#include "counter/salebanner.h"

#include <QLabel>

#include "records/numberformat.h"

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
    banner->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); color: white;"
                       " border-radius: 20px; font-family: 'Share Tech Mono';"
                       " font-size: %5px; }")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.alpha())
            .arg(fontPixels));
    return banner;
}

} // namespace shop::sale
