#include "sales/bars.h"

#include "records/datepatterns.h"
#include "records/numbers.h"
#include "records/salemoney.h"
#include "sales/answerpasses.h"

#include <algorithm>
#include <cmath>

namespace shop::dash {
namespace {

using Number = RowStore::Number;

// The whole numbers a bar reads, after `retour`; a line without `cridi` (older lines) is
// taken as no credit.
enum Value { kVerssement, kPrixt, kQt, kCridi };
const char16_t* const kValueKeys[] = {u"verssement", u"prixt", u"qt", u"cridi"};

// What one line adds to its bar: its money on its day by the rule (sale::lineMoney), what was
// paid for its sale less what a return gave back, from its `retour` and, through `whole`, its
// other values read as Column::whole reads them (none when they do not read). A line that
// carries a return counts through `rule` (its kind and its price to sale::LineCount).
template <class Whole, class Rule>
Result<qint64> lineAmount(const Number& retour, Whole whole, Rule rule)
{
    const LineState state = lineState(retour);
    if (state == LineState::Bad)
        return Failure{QString::fromUtf16(invalidDouble)};
    std::optional<qint64> read[4];
    for (int v = kVerssement; v <= kCridi; ++v) {
        read[v] = whole(Value(v));
        if (!read[v])
            return Failure{QString::fromUtf16(invalidNumber)};
    }
    if (!multiplyWhole(*read[kPrixt], *read[kQt]))
        return Failure{QString::fromUtf16(invalidNumber)};
    const sale::LineNumbers numbers{state == LineState::Sale ? 0.0 : retour.value,
                                    double(*read[kPrixt]), double(*read[kQt]),
                                    double(*read[kVerssement]), double(*read[kCridi])};
    const sale::LineCount counted =
        state == LineState::Sale ? sale::LineCount{} : rule(retour.value, double(*read[kPrixt]));
    const sale::LineMoney money = sale::lineMoney(counted, numbers);
    return qint64(money.takings - money.givenBack);
}

// Lines and amounts small enough that no bar's sum can leave 64 bits, added in any order.
constexpr qint64 kCleanAmount = qint64(1) << 40;
constexpr qsizetype kCleanLines = qsizetype(1) << 22;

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

// The bars reached: sums[n] for bar n, those from `stop` on missing. A period whose returns
// gave back more than its sales took in keeps its negative sum: the chart draws it below the
// axis, as its total counts it.
Partial<QList<salery>> barsOf(const QList<qint64>& sums, int stop, const QString& error)
{
    Partial<QList<salery>> result;
    result.error = error;
    for (int n = 1; n < stop; ++n)
        result.value.append(salery{QString::number(n), sums[n]});
    return result;
}

// Adds a line's amount to its bar; a bad line stops the bars at its own.
void add(QList<qint64>& sums, int bar, const Result<qint64>& amount, int& stop, QString& error)
{
    if (!amount || qAddOverflow(sums[bar], *amount, &sums[bar])) {
        stop = bar;
        error = amount ? QString::fromUtf16(invalidNumber) : amount.error();
    }
}

// One pass over the lines, each added to its bar.
Partial<QList<salery>> bars(const QList<ServerRow>& lines, const QString& key,
                            const QString& prefix, int count)
{
    Column period(key);
    qsizetype retour = 0;
    Column values[] = {Column(QString::fromUtf16(kValueKeys[kVerssement])),
                       Column(QString::fromUtf16(kValueKeys[kPrixt])),
                       Column(QString::fromUtf16(kValueKeys[kQt])),
                       Column(QString::fromUtf16(kValueKeys[kCridi]))};
    QList<qint64> sums(count + 1, 0);
    int stop = count + 1; // the first bar that is not given
    QString error;
    const sale::ReturnRecords records(lines);
    for (const ServerRow& line : lines) {
        const QString* when = period.in(line);
        const int bar = when ? barOf(*when, prefix, count) : 0;
        if (bar == 0 || bar >= stop)
            continue;
        const auto whole = [&](Value v) -> std::optional<qint64> {
            if (v == kCridi && !line.contains(QStringView(kValueKeys[kCridi])))
                return 0;
            const Result<qint64> n = values[v].whole(line);
            return n ? std::optional<qint64>(*n) : std::nullopt;
        };
        const auto rule = [&](double value, double price) {
            const sale::LineKind kind = sale::lineKind(line, value);
            return sale::lineCount(
                kind, value, price, kind == sale::LineKind::Returned && records.elsewhere(line),
                kind == sale::LineKind::ReturnLine ? records.named(line) : std::nullopt);
        };
        add(sums, bar, lineAmount(line.number(u"retour", retour), whole, rule), stop, error);
    }
    return barsOf(sums, stop, error);
}

// The same pass over the lines of chunks [from, to) of one answer. With `clean`, a run that
// knows nothing of the lines before it: it gives up (clears `clean`) at the first line that
// does not read or whose amount is far from small, and leaves where to stop to one walk.
Partial<QList<salery>> barsIn(const RowStore& store, const sale::ReturnPairs& returns,
                              QStringView key, const QString& prefix, int count,
                              QList<qint64>& sums, quint32 from, quint32 to, bool* clean = nullptr)
{
    const AnswerColumn period(store, key), numbon(store, u"numbon"), codebar(store, u"codebar"),
        name(store, u"nomproduit");
    AnswerColumn retour(store, u"retour");
    AnswerColumn values[] = {
        AnswerColumn(store, kValueKeys[kVerssement]), AnswerColumn(store, kValueKeys[kPrixt]),
        AnswerColumn(store, kValueKeys[kQt]), AnswerColumn(store, kValueKeys[kCridi])};
    const qsizetype width = store.columnCount();
    sums.fill(0, count + 1);
    int stop = count + 1;
    QString error;
    for (quint32 k = from; k < to; ++k) {
        const RowStore::Chunk& chunk = store.chunks[k];
        // Neighbouring lines of the same period share its text.
        quint32 lastCell = RowStore::kMissing;
        int lastBar = 0;
        const quint32* row = chunk.cells.constData();
        for (quint32 r = 0; r < chunk.rows; ++r, row += width) {
            const quint32 cell = period.cell(row);
            if (cell >= RowStore::kNotText)
                continue;
            if (cell != lastCell) {
                lastBar = barOf(store.view(k, cell), prefix, count);
                lastCell = cell;
            }
            if (lastBar == 0 || lastBar >= stop)
                continue;
            const auto whole = [&](Value v) -> std::optional<qint64> {
                if (v == kCridi && values[v].cell(row) == RowStore::kMissing)
                    return 0;
                return wholeAt(values[v].number(k, row), store, k, values[v].cell(row));
            };
            const auto rule = [&](double value, double price) {
                const sale::LineKind kind = sale::lineKind(
                    value, textIn(store, k, numbon.cell(row)), textIn(store, k, codebar.cell(row)),
                    textIn(store, k, name.cell(row)));
                const qsizetype place = store.firstRow(k) + r;
                return sale::lineCount(
                    kind, value, price, kind == sale::LineKind::Returned && returns.recorded(place),
                    kind == sale::LineKind::ReturnLine ? returns.namedAt(place) : std::nullopt);
            };
            const Result<qint64> amount = lineAmount(retour.number(k, row), whole, rule);
            if (clean && (!amount || *amount < -kCleanAmount || *amount > kCleanAmount)) {
                *clean = false;
                return {};
            }
            add(sums, lastBar, amount, stop, error);
        }
    }
    return barsOf(sums, stop, error);
}

// The same pass over every line of one answer: in runs side by side when every line reads and
// its amount is far from the limits (the bars' sums are then whole numbers that add up alike
// in any order), else in one walk, which knows where the bars stop.
Partial<QList<salery>> barsIn(const RowStore& store, const sale::ReturnPairs& returns,
                              QStringView key, const QString& prefix, int count)
{
    struct Run {
        QList<qint64> sums;
        bool clean = true;
    };
    const QList<Run> runs = inParts(store, [&](quint32 from, quint32 to) {
        Run run;
        barsIn(store, returns, key, prefix, count, run.sums, from, to, &run.clean);
        return run;
    });
    QList<qint64> sums(count + 1, 0);
    const bool clean =
        store.rowCount() < kCleanLines &&
        std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.clean; });
    if (!clean)
        return barsIn(store, returns, key, prefix, count, sums, 0, quint32(store.chunks.size()));
    for (const Run& run : runs) {
        for (int n = 0; n <= count; ++n)
            sums[n] += run.sums[n];
    }
    return barsOf(sums, count + 1, QString());
}

// The bars of `key` for `prefix`, kept with their answer: a new day asks anew.
Partial<QList<salery>> keptBars(const QList<ServerRow>& lines, const QString& key,
                                const QString& prefix, int count)
{
    // Looked up before the pass, which runs while the answer keeps it.
    const RowStore* answer = wholeAnswer(lines);
    const std::shared_ptr<const sale::ReturnPairs> returns =
        answer ? sale::ReturnRecords::of(*answer) : nullptr;
    return keptWith<Partial<QList<salery>>>(
        lines, QStringLiteral("dash::bars ") + key + u' ' + prefix,
        [&](const RowStore& store) { return barsIn(store, *returns, key, prefix, count); },
        [&] { return bars(lines, key, prefix, count); });
}

} // namespace

Partial<QList<salery>> yearBars(const QList<ServerRow>& lines, const QDate& today)
{
    return keptBars(lines, QStringLiteral("mois"), formatDate(today, DatePattern::Year) + u'-', 12);
}

Partial<QList<salery>> monthBars(const QList<ServerRow>& lines, const QDate& today)
{
    return keptBars(lines, QStringLiteral("date"), formatDate(today, DatePattern::YearMonth) + u'-',
                    31);
}

} // namespace shop::dash
