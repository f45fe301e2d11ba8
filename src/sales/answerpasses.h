#pragma once

#include "records/rowstore.h"
#include "records/serverrow.h"
#include "sales/figures.h"
#include "sales/textindex.h"

#include <QFuture>
#include <QList>
#include <QStringView>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace shop::sale {
struct ReturnPairs;
}

// The dashboard's long passes over a whole decoded answer, read straight from its store: the
// same results as the row-by-row rules of figures.h, without a row handle, a key lookup or a
// string per value. What a pass works out is kept with its answer, so an answer handed back
// again (a 304) is not walked again.
namespace shop::dash {

// How many answers the passes have walked so far (kept results are not walked again): a seam
// for tests.
qint64 answerWalks();
void countWalk();

// What `walk` gives for `rows` when they are a whole decoded answer (it gets the answer's store),
// kept with that answer under `name`, which must tell apart everything else the value depends
// on; what `plain` gives for any other list.
template <class T, class Walk, class Plain>
T keptWith(const QList<ServerRow>& rows, const QString& name, Walk walk, Plain plain)
{
    if (const RowStore* answer = wholeAnswer(rows)) {
        return *answer->attached<T>(name, [&] {
            countWalk();
            return T(walk(*answer));
        });
    }
    return plain();
}

// One column of a decoded answer, for a pass that reads its rows chunk by chunk.
class AnswerColumn
{
public:
    AnswerColumn(const RowStore& store, QStringView key)
        : m_store(store), m_column(store.column(key))
    {
    }
    // The cell of the row whose cells start at `row`: kMissing when no row has the key.
    quint32 cell(const quint32* row) const
    {
        return m_column < 0 ? RowStore::kMissing : row[m_column];
    }
    // The row's value as a number, as RowStore::numbers gives it, parsed as it is read: a pass
    // reads each value once, and a text neighbouring rows share is parsed once.
    const RowStore::Number& number(quint32 chunk, const quint32* row)
    {
        const quint32 at = cell(row);
        if (at != m_cell || chunk != m_chunk) {
            m_number = numberIn(chunk, at);
            m_cell = at;
            m_chunk = chunk;
        }
        return m_number;
    }

private:
    RowStore::Number numberIn(quint32 chunk, quint32 cell) const;

    const RowStore& m_store;
    qsizetype m_column;
    quint32 m_cell = RowStore::kMissing;
    quint32 m_chunk = ~quint32(0);
    RowStore::Number m_number;
};

// The reads of Column on a number already found, for the passes over a store.
// Column::isReturn: a missing key is a plain sale; Bad when the value is not a real.
enum class LineState { Sale, Returned, Bad };
inline LineState lineState(const RowStore::Number& retour)
{
    if (!(retour.flags & RowStore::Number::Present))
        return LineState::Sale;
    if (!(retour.flags & RowStore::Number::Real))
        return LineState::Bad;
    return retour.value > 0 ? LineState::Returned : LineState::Sale;
}
// The text of a row's cell, or none (missing, not text).
inline std::optional<QStringView> textIn(const RowStore& store, quint32 chunk, quint32 cell)
{
    if (cell >= RowStore::kNotText)
        return std::nullopt;
    return store.view(chunk, cell);
}
// Column::whole: a whole number too large for the parsed value is read from its text `cell`.
std::optional<qint64> wholeAt(const RowStore::Number& n, const RowStore& store, quint32 chunk,
                              quint32 cell);

// `part(from, to)` over the runs of chunks [from, to) of one answer side by side, one run per
// thread of the pool (the first on the calling thread): the runs' results, in order. A long
// pass whose result is a sum or a count splits this way and joins the runs in order.
template <class Part>
auto inParts(const RowStore& store, Part part) -> QList<decltype(part(0u, 0u))>
{
    using Result = decltype(part(0u, 0u));
    const quint32 chunks = quint32(store.chunks.size());
    const quint32 parts =
        std::clamp<quint32>(quint32(QThread::idealThreadCount()), 1, std::max<quint32>(chunks, 1));
    const auto bounds = [&](quint32 at) { return quint32(quint64(chunks) * at / parts); };
    QList<QFuture<Result>> others;
    for (quint32 at = 1; at < parts; ++at)
        others.append(QtConcurrent::run(
            [&part, from = bounds(at), to = bounds(at + 1)] { return part(from, to); }));
    QList<Result> walked;
    walked.reserve(parts);
    walked.append(part(0, bounds(1)));
    for (QFuture<Result>& other : others)
        walked.append(other.result());
    return walked;
}

// periodFigures and activeLotSales over every row of one answer. `returns` is
// sale::ReturnRecords::of(lines), looked up before the pass: a pass runs while its answer
// keeps it, and may not ask the answer for anything else it keeps.
PeriodFigures periodFiguresIn(const RowStore& lines, const sale::ReturnPairs& returns);
// periodSums over every row of one answer.
Partial<QList<double>> periodSumsIn(const RowStore& lines, const sale::ReturnPairs& returns,
                                    const Period& period);
Partial<QList<double>> activeLotSalesIn(const ActiveLots& lots, const RowStore& lines);
// catalogueFigures over every row of one answer.
Partial<CatalogueFigures> catalogueFiguresIn(const RowStore& catalogue);
// What the lots' units sold are worth at their three prices, in lot order; `error` says where
// the units stopped.
Partial<QList<double>> lotSalesOf(const ActiveLots& lots, const QList<double>& units,
                                  const QString& error);

} // namespace shop::dash
