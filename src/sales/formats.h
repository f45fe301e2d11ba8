#pragma once

#include <QString>

namespace shop {
class Language;
}

// How the dashboard writes its figures.
namespace shop::dash {

// Two decimals and the currency straight after, "DA" in French and "دج" in Arabic:
// 150 -> "150.00DA", -12.5 -> "-12.50DA".
QString moneyFigure(double value, const Language& language);

// What a seller card reads when no product sold (or none was found yet): "aucun" / "لا يوجد".
QString noSellerText(const Language& language);

// A seller's name as a card shows it: `start`, the name a card holds before its figures come,
// and an empty name read as no seller.
QString sellerText(const QString& name, const QString& start, const Language& language);

// How full a percent bar is: part / whole, with a quotient that is not a number (0 / 0) or
// that is 1 or more shown full, and a negative one empty.
double barFraction(double part, double whole);

// A percent bar's label, the same in both languages: each figure in its shortest form with
// ".0" on whole values, "250.0 DA" + separator + "1000.0 DA".
QString barLabel(double part, double whole, const QString& separator);

} // namespace shop::dash
