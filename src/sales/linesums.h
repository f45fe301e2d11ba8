#pragma once

#include "records/salemoney.h"

// The dashboard's sums of one sale line by the rule, shared by its passes over rows and over
// a whole answer.
namespace shop::dash {

// What one line adds to the profit (prixbene × qt) and the turnover of its day. The turnover
// is the line's money (sale::lineMoney): what its sale brought in less what its return gave
// back, as the sales history and the charts count it. The profit is its sale's, less the share
// given back; a price given back on kept pieces comes off the profit.
struct LineSums {
    double profit = 0;
    double turnover = 0;
};
inline double lineProfit(const sale::LineCount& c, const sale::LineNumbers& n, double prixbene)
{
    const double share = double(c.sold) - (c.piecesBack ? c.back : 0.0);
    const double cut = c.piecesBack ? 0.0 : sale::givenBackOf(c, n, n.prixt * n.qt);
    // A named return line takes off its sold line's profit as that line stands now.
    return c.prixbene(prixbene) * c.qt(n.qt) * share - cut;
}
inline double lineTurnover(const sale::LineCount& c, const sale::LineNumbers& n)
{
    const sale::LineMoney money = sale::lineMoney(c, n);
    return money.takings - money.givenBack;
}

} // namespace shop::dash
