#include "sales/answerpasses.h"
#include "sales/linesums.h"

#include "records/numbers.h"
#include "records/salemoney.h"

#include <QHash>

#include <algorithm>

#include <atomic>

namespace shop::dash {
namespace {

// How many rows ahead of the one read a pass starts bringing in the slot its barcode is looked
// up in: the lookups of a long answer's barcodes land all over the index.
constexpr quint32 kAhead = 8;

// The hashes of the barcodes of the next kAhead rows of a chunk, worked out when their slots
// were asked for, so that each barcode is hashed once.
class HashesAhead
{
public:
    // Row r's hash, when row r - kAhead asked for it.
    std::optional<quint32> take(quint32 r) const
    {
        return r >= kAhead ? std::optional<quint32>(m_hashes[r % kAhead]) : std::nullopt;
    }
    // Row r + kAhead's, asked for at row r (after row r's was taken).
    void put(quint32 r, quint32 hash) { m_hashes[r % kAhead] = hash; }

private:
    quint32 m_hashes[kAhead];
};

// The text of a row's cell, or none.
QStringView textAt(const RowStore& store, quint32 chunk, quint32 cell)
{
    return cell < RowStore::kNotText ? store.view(chunk, cell) : QStringView();
}

using Number = RowStore::Number;

std::atomic<qint64> walks{0};

bool reads(const Number& n, quint8 flag)
{
    return n.flags & flag;
}

} // namespace

std::optional<qint64> wholeAt(const Number& n, const RowStore& store, quint32 chunk, quint32 cell)
{
    if (n.flags & Number::Whole)
        return qint64(n.value);
    if (n.flags & Number::WholeBig) {
        if (const Result<qint64> big = parseWhole(store.view(chunk, cell)))
            return *big;
    }
    return std::nullopt;
}

RowStore::Number AnswerColumn::numberIn(quint32 chunk, quint32 cell) const
{
    return m_store.numberAt(chunk, cell);
}

qint64 answerWalks()
{
    return walks.load();
}
void countWalk()
{
    ++walks;
}

namespace {

// Answers of more lines than this have their period's units and sums read side by side.
constexpr qsizetype kSideBySide = 20000;

// How a line of a period counts (sale::lineCount) once its `retour` reads: a sale's count
// needs nothing more; a returned line's needs its price and the texts that tell its kind.
struct LineCounter {
    explicit LineCounter(const RowStore& store, const sale::ReturnPairs& returns)
        : store(store), returns(returns), numbon(store, u"numbon"), codebar(store, u"codebar"),
          name(store, u"nomproduit")
    {
    }
    sale::LineCount returned(quint32 k, quint32 r, const quint32* row, double retour,
                             double price) const
    {
        const sale::LineKind line =
            sale::lineKind(retour, textIn(store, k, numbon.cell(row)),
                           textIn(store, k, codebar.cell(row)), textIn(store, k, name.cell(row)));
        const qsizetype place = store.firstRow(k) + r;
        return sale::lineCount(
            line, retour, price, line == sale::LineKind::Returned && returns.recorded(place),
            line == sale::LineKind::ReturnLine ? returns.namedAt(place) : std::nullopt);
    }

    const RowStore& store;
    const sale::ReturnPairs& returns;
    const AnswerColumn numbon, codebar, name;
};

// The units per barcode of every line; a line without a barcode text counts under "".
void unitsIn(const RowStore& store, const sale::ReturnPairs& returns, Units& units)
{
    const LineCounter counter(store, returns);
    const AnswerColumn& codebar = counter.codebar;
    AnswerColumn qt(store, u"qt"), prixt(store, u"prixt"), retour(store, u"retour");
    const qsizetype width = store.columnCount();
    for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
        const RowStore::Chunk& chunk = store.chunks[k];
        quint32 lastCell = RowStore::kNotText - 1; // no text starts there
        qsizetype b = -1;
        HashesAhead ahead;
        const quint32* row = chunk.cells.constData();
        for (quint32 r = 0; r < chunk.rows; ++r, row += width) {
            const std::optional<quint32> hash = ahead.take(r);
            if (r + kAhead < chunk.rows)
                ahead.put(r, units.prefetch(textAt(store, k, codebar.cell(row + kAhead * width))));
            // Neighbouring lines with the same barcode share its text.
            const quint32 cell = codebar.cell(row);
            if (cell != lastCell || b < 0) {
                const QStringView text = textAt(store, k, cell);
                b = hash ? units.number(text, *hash) : units.number(text);
                lastCell = cell;
            }
            if (units.isBad(b))
                continue;
            const Number& returned = retour.number(k, row);
            const LineState kind = lineState(returned);
            if (kind == LineState::Bad) {
                units.markBad(b, QString::fromUtf16(invalidDouble));
                continue;
            }
            // The few lines that carry a return count by the rule.
            sale::LineCount rule;
            if (kind == LineState::Returned) {
                const Number& price = prixt.number(k, row);
                if (!reads(price, Number::Real)) {
                    units.markBad(b, QString::fromUtf16(invalidDouble));
                    continue;
                }
                rule = counter.returned(k, r, row, returned.value, price.value);
            }
            const int pieces = int(rule.sold) - int(rule.piecesBack);
            if (pieces == 0)
                continue;
            std::optional<qint64> count = wholeAt(qt.number(k, row), store, k, qt.cell(row));
            if (count && rule.named)
                count = qint64(rule.named->qt);
            if (count)
                units.addPieces(b, pieces * *count);
            else
                units.markBad(b, QString::fromUtf16(invalidNumber));
        }
    }
}

// Whether a row lies in the period asked: every row when none is.
class InPeriod
{
public:
    InPeriod(const RowStore& store, const Period* only)
        : m_store(store), m_column(store, only ? QStringView(only->key) : QStringView()),
          m_only(only)
    {
    }
    bool operator()(quint32 chunk, const quint32* row)
    {
        if (!m_only)
            return true;
        // Neighbouring lines of one day share their period's text.
        const quint32 cell = m_column.cell(row);
        if (cell != m_cell || chunk != m_chunk) {
            m_in = cell < RowStore::kNotText && m_store.view(chunk, cell) == m_only->value;
            m_cell = cell;
            m_chunk = chunk;
        }
        return m_in;
    }

private:
    const RowStore& m_store;
    const AnswerColumn m_column;
    const Period* m_only;
    quint32 m_cell = RowStore::kMissing;
    quint32 m_chunk = ~quint32(0);
    bool m_in = false;
};

// The profit and turnover of the lines (of `only` when given), in order, up to the first
// value that does not read.
Partial<QList<double>> sumsIn(const RowStore& store, const sale::ReturnPairs& returns,
                              const Period* only = nullptr)
{
    InPeriod inPeriod(store, only);
    const LineCounter counter(store, returns);
    AnswerColumn qt(store, u"qt"), prixbene(store, u"prixbene"), prixt(store, u"prixt"),
        retour(store, u"retour"), verssement(store, u"verssement"), cridi(store, u"cridi");
    const qsizetype width = store.columnCount();
    double profitSum = 0, turnoverSum = 0;
    const auto sums = [&](const char16_t* error) {
        return Partial<QList<double>>{{profitSum, turnoverSum},
                                      error ? QString::fromUtf16(error) : QString()};
    };
    for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
        const RowStore::Chunk& chunk = store.chunks[k];
        const quint32* row = chunk.cells.constData();
        for (quint32 r = 0; r < chunk.rows; ++r, row += width) {
            if (!inPeriod(k, row))
                continue;
            const Number& returned = retour.number(k, row);
            const LineState kind = lineState(returned);
            if (kind == LineState::Bad)
                return sums(invalidDouble);
            sale::LineCount rule;
            const Number& price = prixt.number(k, row);
            if (kind == LineState::Returned) {
                if (!reads(price, Number::Real))
                    return sums(invalidDouble);
                rule = counter.returned(k, r, row, returned.value, price.value);
            }
            const Number& quantity = qt.number(k, row);
            const Number& profit = prixbene.number(k, row);
            if (!reads(profit, Number::Real) || !reads(quantity, Number::Real))
                return sums(invalidDouble);
            // The profit of a sale needs no price (a returned line's was read above): it is
            // added before the price is read, as the plain sums add their products in order.
            sale::LineNumbers numbers{kind == LineState::Returned ? returned.value : 0.0,
                                      kind == LineState::Returned ? price.value : 0.0,
                                      quantity.value};
            profitSum += lineProfit(rule, numbers, profit.value);
            if (!reads(price, Number::Real))
                return sums(invalidDouble);
            // The turnover is the line's money: what was paid (a line without `verssement`
            // or `cridi`, an older one, is a cash sale).
            const Number& paid = verssement.number(k, row);
            const Number& owed = cridi.number(k, row);
            const bool noPayment = verssement.cell(row) == RowStore::kMissing;
            const bool noCredit = cridi.cell(row) == RowStore::kMissing;
            if ((!noPayment && !reads(paid, Number::Real)) ||
                (!noCredit && !reads(owed, Number::Real)))
                return sums(invalidDouble);
            numbers.prixt = price.value;
            numbers.verssement = noPayment ? 0.0 : paid.value;
            numbers.cridi = noCredit ? 0.0 : owed.value;
            turnoverSum += lineTurnover(rule, numbers);
        }
    }
    return sums(nullptr);
}

} // namespace

PeriodFigures periodFiguresIn(const RowStore& store, const sale::ReturnPairs& returns)
{
    // Most of a year's lines name a barcode met before: the index is made for as many as a
    // large catalogue has (room for some 24,000 barcodes before it grows), or for every line
    // of a shorter answer. A larger table would cost its pages on every fresh answer.
    const qsizetype lines = store.rowCount();
    PeriodFigures period{Units(std::min<qsizetype>(lines, 1 << 14)), {}};
    // The units and the sums walk the same lines apart: on a long answer the sums are added on
    // a thread of the pool meanwhile (each in line order, so the results are those of one walk).
    if (lines < kSideBySide) {
        unitsIn(store, returns, period.units);
        period.sums = sumsIn(store, returns);
        return period;
    }
    QFuture<Partial<QList<double>>> sums =
        QtConcurrent::run([&store, &returns] { return sumsIn(store, returns); });
    unitsIn(store, returns, period.units);
    period.sums = sums.result();
    return period;
}

Partial<QList<double>> periodSumsIn(const RowStore& store, const sale::ReturnPairs& returns,
                                    const Period& period)
{
    return sumsIn(store, returns, &period);
}

Partial<CatalogueFigures> catalogueFiguresIn(const RowStore& store)
{
    const AnswerColumn etat(store, u"etat"), codebar(store, u"codebar"), id(store, u"id");
    AnswerColumn stock(store, u"stock");
    AnswerColumn prices[] = {AnswerColumn(store, u"prixt"), AnswerColumn(store, u"prixg"),
                             AnswerColumn(store, u"prixg2")};
    Partial<CatalogueFigures> figures;
    CatalogueFigures& f = figures.value;
    f.active = ActiveLots(store.rowCount());
    double* const totals[] = {&f.totalstock, &f.grosstock, &f.grosstock2};
    const qsizetype width = store.columnCount();
    for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
        const RowStore::Chunk& chunk = store.chunks[k];
        const quint32* row = chunk.cells.constData();
        for (quint32 r = 0; r < chunk.rows; ++r, row += width) {
            const quint32 state = etat.cell(row);
            if (state >= RowStore::kNotText || store.view(k, state) != u"treu")
                continue;
            ++f.nbproduit;
            // The stock is read once, after the first price, as the row rule reads it.
            double read[3] = {};
            for (qsizetype i = 0; i < 3; ++i) {
                const Number& price = prices[i].number(k, row);
                if (!reads(price, Number::Real))
                    return figures.error = QString::fromUtf16(invalidDouble), figures;
                const Number& units = stock.number(k, row);
                if (!reads(units, Number::Real))
                    return figures.error = QString::fromUtf16(invalidDouble), figures;
                read[i] = price.value;
                *totals[i] += price.value * units.value;
            }
            f.active.append(textAt(store, k, codebar.cell(row)), textAt(store, k, id.cell(row)),
                            {read[0], read[1], read[2]});
        }
    }
    return figures;
}

namespace {

// The units each lot sold over the lines of chunks [from, to), up to the first bad value.
struct LotUnits {
    QList<double> units;
    bool bad = false;
};
LotUnits lotUnitsIn(const ActiveLots& lots, const RowStore& store, quint32 from, quint32 to)
{
    LotUnits out;
    out.units.fill(0.0, lots.size());
    const AnswerColumn codebar(store, u"codebar"), id(store, u"id");
    AnswerColumn qt(store, u"qt"), retour(store, u"retour"), prixt(store, u"prixt");
    const qsizetype width = store.columnCount();
    for (quint32 k = from; k < to; ++k) {
        const RowStore::Chunk& chunk = store.chunks[k];
        quint32 lastCell = RowStore::kMissing;
        qsizetype first = -1; // the first lot of lastCell's barcode
        HashesAhead ahead;
        const quint32* row = chunk.cells.constData();
        for (quint32 r = 0; r < chunk.rows; ++r, row += width) {
            const std::optional<quint32> hash = ahead.take(r);
            if (r + kAhead < chunk.rows)
                ahead.put(r, lots.prefetch(textAt(store, k, codebar.cell(row + kAhead * width))));
            const quint32 cell = codebar.cell(row);
            if (cell >= RowStore::kNotText)
                continue;
            if (cell != lastCell) {
                const QStringView text = store.view(k, cell);
                first = hash ? lots.firstOf(text, *hash) : lots.firstOf(text);
                lastCell = cell;
            }
            if (first < 0)
                continue;
            const qsizetype lot = lots.lotOf(first, textAt(store, k, id.cell(row)));
            if (lot < 0)
                continue;
            const Number& returned = retour.number(k, row);
            const LineState kind = lineState(returned);
            if (kind == LineState::Returned) {
                // Only a return of the pieces puts them back on the shelf: a price typed in
                // the line edit gives money back on pieces the client kept.
                const Number& price = prixt.number(k, row);
                if (!reads(price, Number::Real)) {
                    out.bad = true;
                    return out;
                }
                if (sale::piecesBack(returned.value, price.value))
                    continue;
            }
            const Number& count = qt.number(k, row);
            if (kind == LineState::Bad || !reads(count, Number::Real)) {
                out.bad = true;
                return out;
            }
            out.units[lot] += count.value;
        }
    }
    return out;
}

} // namespace

Partial<QList<double>> activeLotSalesIn(const ActiveLots& lots, const RowStore& store)
{
    // The parts' units are added in order, up to the part that met the first bad value, as
    // one walk adds them.
    const QList<LotUnits> walked = inParts(store, [&lots, &store](quint32 from, quint32 to) {
        return lotUnitsIn(lots, store, from, to);
    });
    QList<double> units(lots.size(), 0.0);
    QString error;
    for (const LotUnits& part : walked) {
        for (qsizetype i = 0; i < units.size(); ++i)
            units[i] += part.units[i];
        if (part.bad) {
            error = QString::fromUtf16(invalidDouble);
            break;
        }
    }
    return lotSalesOf(lots, units, error);
}

Partial<QList<double>> lotSalesOf(const ActiveLots& lots, const QList<double>& units,
                                  const QString& error)
{
    Partial<QList<double>> sums{{0.0, 0.0, 0.0}, error};
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const ActiveLots::Prices& p = lots.prices(i);
        sums.value[0] += p.prixt * units[i];
        sums.value[1] += p.prixg * units[i];
        sums.value[2] += p.prixg2 * units[i];
    }
    return sums;
}

} // namespace shop::dash
