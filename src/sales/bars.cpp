#include "sales/bars.h"

#include "records/datepatterns.h"
#include "records/numbers.h"

namespace shop::dash {
namespace {

// The columns a bar reads.
struct BarColumns {
    Column retour{QStringLiteral("retour")};
    Column verssement{QStringLiteral("verssement")};
    Column prixt{QStringLiteral("prixt")};
    Column qt{QStringLiteral("qt")};
};

// What one line adds to its bar.
Result<qint64> lineAmount(const ServerRow& line, BarColumns& c)
{
    const Result<bool> returned = c.retour.isReturn(line);
    if (!returned)
        return Failure{returned.error()};
    if (*returned)
        return qint64(0);
    const Result<qint64> verssement = c.verssement.whole(line);
    if (!verssement)
        return Failure{verssement.error()};
    const Result<qint64> prixt = c.prixt.whole(line);
    if (!prixt)
        return Failure{prixt.error()};
    const Result<qint64> qt = c.qt.whole(line);
    if (!qt)
        return Failure{qt.error()};
    Result<qint64> amount = multiplyWhole(*prixt, *qt);
    if (!amount || *verssement < 1)
        return amount;
    qint64 sum = 0;
    if (qAddOverflow(*amount, *verssement, &sum))
        return Failure{QString::fromUtf16(invalidNumber)};
    return sum;
}

// The bar number of a period key written "<prefix>NN", NN from 01 to `count`; 0 for any
// other text.
int barOf(QStringView key, QStringView prefix, int count)
{
    if (key.size() != prefix.size() + 2 || !key.startsWith(prefix))
        return 0;
    const QChar tens = key[prefix.size()];
    const QChar ones = key[prefix.size() + 1];
    if (!tens.isDigit() || !ones.isDigit() || tens.unicode() > '9' || ones.unicode() > '9')
        return 0;
    const int n = (tens.unicode() - '0') * 10 + (ones.unicode() - '0');
    return n >= 1 && n <= count ? n : 0;
}

// One pass over the lines, each added to its bar; a bad line stops the bars at its own.
Partial<QList<salery>> bars(const QList<ServerRow>& lines, const QString& key, const QString& prefix,
                            int count)
{
    Column period(key);
    BarColumns columns;
    QList<qint64> sums(count + 1, 0);
    int stop = count + 1; // the first bar that is not given
    QString error;
    for (const ServerRow& line : lines) {
        const QString* when = period.in(line);
        const int bar = when ? barOf(*when, prefix, count) : 0;
        if (bar == 0 || bar >= stop)
            continue;
        const Result<qint64> amount = lineAmount(line, columns);
        if (!amount || qAddOverflow(sums[bar], *amount, &sums[bar])) {
            stop = bar;
            error = amount ? QString::fromUtf16(invalidNumber) : amount.error();
        }
    }
    Partial<QList<salery>> result;
    result.error = error;
    for (int n = 1; n < stop; ++n)
        result.value.append(salery{QString::number(n), sums[n] >= 1 ? sums[n] : 0});
    return result;
}

} // namespace

Partial<QList<salery>> yearBars(const QList<ServerRow>& lines, const QDate& today)
{
    return bars(lines, QStringLiteral("mois"), formatDate(today, DatePattern::Year) + u'-', 12);
}

Partial<QList<salery>> monthBars(const QList<ServerRow>& lines, const QDate& today)
{
    return bars(lines, QStringLiteral("date"), formatDate(today, DatePattern::YearMonth) + u'-', 31);
}

} // namespace shop::dash
