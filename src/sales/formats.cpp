/*
 * Builds the dashboard's display texts: money figures with the currency after them, the text for a
 * missing seller, and the fill fraction and label of a percent bar. Each function stands alone,
 * and `Language::pick` chooses between the French and Arabic text.
 */
#include "sales/formats.h"

#include "records/numberformat.h"
#include "widgets/language.h"

#include <cmath>

namespace shop::dash {

QString noSellerText(const Language& language)
{
    return language.pick(u"aucun", u"لا يوجد");
}

QString sellerText(const QString& name, const QString& start, const Language& language)
{
    return name.isEmpty() || name == start ? noSellerText(language) : name;
}

QString moneyFigure(double value, const Language& language)
{
    return formatMoney(value) + language.pick(QStringLiteral("DA"), QStringLiteral("دج"));
}

double barFraction(double part, double whole)
{
    // With 250 and 1000 the fraction is 0.25. With 0 and 0 it is NaN and the bar shows full. With
    // a positive part and a whole of 0 it is infinity, which `>= 1` also shows full.
    const double fraction = part / whole;
    if (std::isnan(fraction) || fraction >= 1)
        return 1;
    return fraction < 0 ? 0 : fraction;
}

QString barLabel(double part, double whole, const QString& separator)
{
    return formatReal(part) + separator + formatReal(whole) + QStringLiteral(" DA");
}

} // namespace shop::dash
