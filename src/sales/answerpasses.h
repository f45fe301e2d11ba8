#pragma once

#include "records/rowstore.h"
#include "records/serverrow.h"
#include "sales/figures.h"

#include <QList>
#include <QStringView>

#include <cstring>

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
    AnswerColumn(const RowStore& store, QStringView key) : m_store(store), m_column(store.column(key))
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
// Column::whole: a whole number too large for the parsed value is read from its text `cell`.
std::optional<qint64> wholeAt(const RowStore::Number& n, const RowStore& store, quint32 chunk,
                              quint32 cell);

// Whether two texts are the same, compared in line.
inline bool sameText(QStringView a, QStringView b)
{
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(QChar)) == 0);
}

// Distinct texts, numbered from 0 in the order they were first added, found by content. The
// texts are copied side by side and the slots are small: a pass looks one up per row, and
// what it reads then should lie in few cache lines.
class TextIndex
{
public:
    explicit TextIndex(qsizetype expected = 0);
    // The number of `text`, -1 when it was never added.
    qsizetype find(QStringView text) const { return m_slots[slotOf(text, hashOf(text))].index; }
    // The same, the text added when new.
    qsizetype insert(QStringView text);
    // Starts bringing the slot of a text that will be looked for soon into the cache.
    void prefetch(QStringView text) const
    {
        __builtin_prefetch(&m_slots[qsizetype(hashOf(text) & m_mask)]);
    }
    qsizetype size() const { return m_starts.size() - 1; }
    // Valid until the next insert.
    QStringView text(qsizetype i) const
    {
        return QStringView(m_chars.constData() + m_starts[i], m_starts[i + 1] - m_starts[i]);
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 index = -1;
    };
    static quint32 hashOf(QStringView text)
    {
        const size_t hash = qHash(text);
        return quint32(hash ^ (quint64(hash) >> 32));
    }
    qsizetype slotOf(QStringView text, quint32 hash) const
    {
        for (quint32 s = hash & m_mask;; s = (s + 1) & m_mask) {
            const Slot& slot = m_slots[s];
            if (slot.index < 0 || (slot.hash == hash && sameText(text, this->text(slot.index))))
                return s;
        }
    }
    void grow();

    QList<Slot> m_slots; // a power of two, at most half full
    quint32 m_mask = 0;
    QList<char16_t> m_chars;   // the texts, side by side
    QList<qsizetype> m_starts; // where each begins, and where the last one ends
};

// periodFigures and activeLotSales over every row of one answer.
PeriodFigures periodFiguresIn(const RowStore& lines);
Partial<QList<double>> activeLotSalesIn(const QList<ActiveLot>& lots, const RowStore& lines);

} // namespace shop::dash
