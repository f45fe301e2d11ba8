#include "counter/salebanner.h"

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

} // namespace shop::sale
