/*
 * Recalls one bon by its number. gather collects its sale lines and their total of price times
 * quantity, and owed sums what is still unpaid on its credit rows; an empty number gives an empty
 * bon or zero.
 */
#include "counter/bonrecall.h"

#include "records/numbers.h"

namespace shop::recall {

Bon gather(const QList<ServerRow>& sales, const QString& numbon)
{
    Bon bon;
    if (numbon.isEmpty())
        return bon;
    for (const ServerRow& line : sales) {
        if (line.value(u"numbon") != numbon)
            continue;
        const std::optional<QString> price = line.text(u"prixt");
        const std::optional<QString> quantity = line.text(u"qt");
        // A missing amount stops the gathering: later lines are not read, but earlier ones stay in
        // the bon and its total.
        if (!price || !quantity) {
            bon.error = QStringLiteral("a line of the bon has no amount");
            break;
        }
        const Result<double> p = parseReal(*price);
        const Result<double> q = parseReal(*quantity);
        // An unreadable number skips only this line, unlike a missing one.
        if (!p || !q)
            continue;
        bon.total += *p * *q;
        bon.lines.append(line);
    }
    return bon;
}

double owed(const QList<ServerRow>& creditRows, const QString& numbon)
{
    double sum = 0.0;
    if (numbon.isEmpty())
        return sum;
    for (const ServerRow& row : creditRows) {
        if (row.value(u"numbon") != numbon)
            continue;
        const Result<double> price = parseReal(row.value(u"prixt"));
        const Result<double> paid = parseReal(row.value(u"cridii"));
        if (price && paid)
            sum += *price - *paid;
    }
    return sum;
}

} // namespace shop::recall
