#pragma once

#include "records/salemoney.h"

// The dashboard's sums of one sale line by the rule, shared by its passes over rows and over
// a whole answer.
namespace shop::dash {

// What one line adds to the profit (prixbene × qt) and the turnover (prixt × qt) of its day:
// its sale, less the share given back; a price given back on kept pieces comes off the profit.
struct LineSums {
    double profit = 0;
    double turnover = 0;
};
inline LineSums lineSums(const sale::LineCount& c, double prixbene, double prixt, double qt)
{
    const double price = prixt * qt;
    const double share = double(c.sold) - (c.piecesBack ? c.back : 0.0);
    const double cut = c.piecesBack ? 0.0 : c.back * price;
    return {prixbene * qt * share - cut, price * (double(c.sold) - c.back)};
}

} // namespace shop::dash
