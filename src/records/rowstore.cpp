#include "records/rowstore.h"

#include "records/numbers.h"
#include "records/texthash.h"

#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace shop {
namespace {

// A column stops looking its texts up in a chunk when fewer than one in kTrialShare of its first
// kTrial (or of all, once the chunk's table is full) were found there.
constexpr quint32 kTrial = 4096;
constexpr quint32 kTrialShare = 16;

// The common number texts, read directly: an optional '-', then 1 to 15 decimal digits with at
// most one '.' between two of them ("150", "-3", "133.5"). The strict parsers give the same
// value for these (an integer below 2^53 divided by an exact power of ten is correctly
// rounded); any other text goes to them.
bool plainNumber(QStringView text, RowStore::Number& number)
{
    const qsizetype size = text.size();
    const char16_t* c = text.utf16();
    const bool negative = size > 0 && c[0] == u'-';
    qsizetype i = negative ? 1 : 0;
    if (size - i < 1 || size - i > 16 || c[i] == u'.' || c[size - 1] == u'.')
        return false;
    qint64 digits = 0;
    int point = 0;
    int count = 0;
    for (; i < size; ++i) {
        const char16_t d = c[i];
        if (d == u'.' && point == 0) {
            point = int(size - i - 1);
            continue;
        }
        if (d < u'0' || d > u'9' || ++count > 15)
            return false;
        digits = digits * 10 + (d - u'0');
    }
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    number.value = double(negative ? -digits : digits) / kTens[point];
    number.flags |= RowStore::Number::Real;
    if (point == 0)
        number.flags |= RowStore::Number::Whole;
    return true;
}

RowStore::Number numberOf(QStringView text)
{
    RowStore::Number number;
    number.flags = RowStore::Number::Present | RowStore::Number::Text;
    if (plainNumber(text, number))
        return number;
    if (const Result<double> real = parseReal(text)) {
        number.value = *real;
        number.flags |= RowStore::Number::Real;
    }
    if (const Result<qint64> whole = parseWhole(text)) {
        constexpr qint64 exact = qint64(1) << 53;
        if ((number.flags & RowStore::Number::Real) && *whole <= exact && *whole >= -exact &&
            number.value == double(*whole))
            number.flags |= RowStore::Number::Whole;
        else
            number.flags |= RowStore::Number::WholeBig;
    }
    return number;
}

// The texts of the chunk a builder is filling, by hash, so that an equal text shares the copy
// already in the block. The table is the thread's, not the builder's: a large answer is read
// as hundreds of pieces, one builder each, and tables held by the builders would all live on
// until the pieces are joined. A builder that finds the table holding another chunk's texts
// starts it afresh; only that chunk's earlier texts are then not shared.
class TextTable
{
public:
    // The arrays are allocated once per thread at their largest and kept: a table that grew by
    // new arrays and freed the old for every piece would leave the allocator holding freed
    // memory between the pieces' blocks. A chunk uses the front of them, doubled as it needs.
    static constexpr std::size_t kMaxSlots = 1 << 16;
    // At most this many texts are kept (half the slots, so that look-ups stay short); later
    // ones are still looked up.
    static constexpr quint32 kMaxTexts = kMaxSlots / 2;

    quint64 owner = 0;

    void reset(quint64 tag)
    {
        owner = tag;
        if (!m_slots) {
            // Left uncleared but for the front in use: pages never used are never touched.
            m_slots.reset(new quint64[kMaxSlots]);
            m_used.reset(new quint32[kMaxTexts]);
            m_size = 0;
        } else if (m_count > m_size / 16) {
            std::fill(m_slots.get(), m_slots.get() + m_size, 0);
        } else {
            // Builders taking turns on the thread: clear just what was kept.
            for (quint32 k = 0; k < m_count; ++k)
                m_slots[m_used[k]] = 0;
        }
        if (m_size != kFirstSlots) {
            // Back to the front's size; the slots beyond it are cleared when it grows again.
            m_size = kFirstSlots;
            std::fill(m_slots.get(), m_slots.get() + m_size, 0);
        }
        m_count = 0;
    }
    bool full() const { return m_count >= kMaxTexts; }

    // The start of a kept text with this hash that `same` takes for the one looked up, or
    // kMissing.
    template <class Same> quint32 find(quint32 hash, Same same) const
    {
        const std::size_t mask = m_size - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint64 slot = m_slots[i];
            if (slot == 0)
                return RowStore::kMissing;
            if (quint32(slot >> 32) == hash && same(quint32(slot) - 1))
                return quint32(slot) - 1;
        }
    }

    // Keeps a text the table does not hold; the table is not full.
    void insert(quint32 hash, quint32 start)
    {
        if ((m_count + 1) * 2 > m_size)
            grow();
        place((quint64(hash) << 32) | (start + 1));
    }

private:
    static constexpr std::size_t kFirstSlots = 1 << 12;

    void place(quint64 slot)
    {
        const std::size_t mask = m_size - 1;
        std::size_t i = quint32(slot >> 32) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        m_used[m_count++] = quint32(i);
    }
    // Doubles the front in use, placing the kept texts again.
    void grow()
    {
        if (!m_kept)
            m_kept.reset(new quint64[kMaxTexts]);
        const quint32 count = m_count;
        for (quint32 k = 0; k < count; ++k) {
            m_kept[k] = m_slots[m_used[k]];
            m_slots[m_used[k]] = 0;
        }
        std::fill(m_slots.get() + m_size, m_slots.get() + m_size * 2, 0);
        m_size *= 2;
        m_count = 0;
        for (quint32 k = 0; k < count; ++k)
            place(m_kept[k]);
    }

    std::unique_ptr<quint64[]> m_slots; // hash << 32 | (start + 1); 0 when free
    std::unique_ptr<quint32[]> m_used;  // the slots taken, in order
    std::unique_ptr<quint64[]> m_kept;  // the kept texts while the front grows
    std::size_t m_size = 0;             // slots in use, a power of two
    quint32 m_count = 0;
};

TextTable& threadTable()
{
    static thread_local TextTable table;
    return table;
}

quint64 newTableTag()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Whether the text that starts at `start` in block is text.
template <class Text> bool sameText(const QString& block, quint32 start, Text text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(block.constData());
    const qsizetype end = block.size();
    if (qsizetype(start) >= end)
        return false;
    qsizetype size = units[start];
    qsizetype at = start + 1;
    if (size & RowStore::kLongTextUnit) {
        if (at >= end)
            return false;
        size = ((size & ~qsizetype(RowStore::kLongTextUnit)) << 16) | units[at];
        ++at;
    }
    return size == text.size() && at + size <= end && QStringView(units + at, size) == text;
}

} // namespace

RowStore::Number RowStore::parsed(QStringView text)
{
    return numberOf(text);
}

qsizetype RowStore::column(QStringView key, qsizetype hint) const
{
    // Every value a long pass reads comes through here: the hinted key is compared in line.
    if (hint >= 0 && hint < keys.size()) {
        const QString& known = keys[hint];
        if (known.size() == key.size() &&
            std::equal(key.begin(), key.end(),
                       reinterpret_cast<const char16_t*>(known.constData())))
            return hint;
    }
    for (qsizetype c = 0; c < keys.size(); ++c) {
        if (keys[c] == key)
            return c;
    }
    return -1;
}

QString RowStore::text(quint32 chunk, quint32 start) const
{
    // A copy of its own: a string sharing the block would count the whole block as its
    // capacity, and the first append to it would allocate that much again.
    return view(chunk, start).toString();
}

qsizetype RowStore::rowCount() const
{
    return chunks.isEmpty() ? 0 : m_firstRows.last() + chunks.last().rows;
}

void RowStore::countRows()
{
    m_numbers.reset(new std::atomic<const Numbers*>[keys.size()]);
    for (qsizetype c = 0; c < keys.size(); ++c)
        m_numbers[c].store(nullptr);
    m_firstRows.clear();
    qsizetype count = 0;
    for (const Chunk& chunk : chunks) {
        m_firstRows.append(count);
        count += chunk.rows;
    }
}

RowStore::~RowStore()
{
    if (m_numbers) {
        for (qsizetype c = 0; c < keys.size(); ++c)
            delete m_numbers[c].load();
    }
}

const QList<QList<RowStore::Number>>& RowStore::numbers(qsizetype column) const
{
    if (const Numbers* ready = m_numbers[column].load(std::memory_order_acquire))
        return *ready;
    QMutexLocker lock(&m_numbersLock);
    if (const Numbers* ready = m_numbers[column].load(std::memory_order_acquire))
        return *ready;
    auto* numbers = new Numbers;
    numbers->reserve(chunks.size());
    const qsizetype width = keys.size();
    for (quint32 k = 0; k < quint32(chunks.size()); ++k) {
        const Chunk& chunk = chunks[k];
        QList<Number>& out = numbers->emplace_back();
        out.resize(chunk.rows);
        // A text that repeats down the column is parsed once.
        quint32 lastCell = kMissing;
        Number last;
        for (quint32 r = 0; r < chunk.rows; ++r) {
            const quint32 cell = chunk.cells[qsizetype(r) * width + column];
            if (cell != lastCell) {
                last = numberAt(k, cell);
                lastCell = cell;
            }
            out[r] = last;
        }
    }
    m_numbers[column].store(numbers, std::memory_order_release);
    return *numbers;
}

namespace {

// Adds to `keys` those of `more` it lacks, in their order.
void addKeys(QStringList& keys, const QStringList& more)
{
    for (const QString& key : more) {
        if (!keys.contains(key))
            keys.append(key);
    }
}

// A chunk's cells, laid out by columns `from`, laid out anew by `keys` (which hold them all).
QList<quint32> laidOut(const QList<quint32>& cells, quint32 rows, const QStringList& from,
                       const QStringList& keys)
{
    QList<qsizetype> to; // the columns of `from` in `keys`
    for (const QString& key : from)
        to.append(keys.indexOf(key));
    const qsizetype width = keys.size(), fromWidth = from.size();
    QList<quint32> laid(qsizetype(rows) * width, RowStore::kMissing);
    for (quint32 r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < fromWidth; ++c)
            laid[qsizetype(r) * width + to[c]] = cells[qsizetype(r) * fromWidth + c];
    }
    return laid;
}

} // namespace

QExplicitlySharedDataPointer<RowStore> joinStores(const RowStore& kept, const RowStore& added)
{
    QExplicitlySharedDataPointer<RowStore> store(new RowStore);
    store->keys = kept.keys;
    addKeys(store->keys, added.keys);
    for (const RowStore* from : {&kept, &added}) {
        if (from->keys == store->keys) {
            store->chunks.append(from->chunks);
            continue;
        }
        for (const RowStore::Chunk& chunk : from->chunks)
            store->chunks.append(RowStore::Chunk{
                chunk.texts, laidOut(chunk.cells, chunk.rows, from->keys, store->keys),
                chunk.rows});
    }
    store->countRows();
    return store;
}

QExplicitlySharedDataPointer<RowStore> pickRows(const QList<RowRun>& runs)
{
    QExplicitlySharedDataPointer<RowStore> store(new RowStore);
    for (const RowRun& run : runs)
        addKeys(store->keys, run.store->keys);
    for (const RowRun& run : runs) {
        if (run.count == 0)
            continue;
        const RowStore::Chunk& chunk = run.store->chunks[run.chunk];
        const qsizetype width = run.store->keys.size();
        QList<quint32> cells =
            chunk.cells.sliced(qsizetype(run.first) * width, qsizetype(run.count) * width);
        if (run.store->keys != store->keys)
            cells = laidOut(cells, run.count, run.store->keys, store->keys);
        store->chunks.append(RowStore::Chunk{chunk.texts, std::move(cells), run.count});
    }
    store->countRows();
    return store;
}

// --- building --------------------------------------------------------------------------------

RowStoreBuilder::RowStoreBuilder() = default;

qsizetype RowStoreBuilder::columnOfRaw(QByteArrayView rawKey, qsizetype position)
{
    if (position < m_rawKeyAt.size() && m_rawKeyAt[position] == rawKey)
        return m_columnAt[position];
    return -1;
}

qsizetype RowStoreBuilder::addColumn(const QString& key, QByteArrayView rawKey, qsizetype position)
{
    const qsizetype column = columnOf(key);
    if (position >= m_rawKeyAt.size()) {
        m_rawKeyAt.resize(position + 1);
        m_columnAt.resize(position + 1);
    }
    m_rawKeyAt[position] = rawKey.toByteArray();
    m_columnAt[position] = column;
    return column;
}

qsizetype RowStoreBuilder::columnOf(const QString& key)
{
    const qsizetype known = m_keys.indexOf(key);
    if (known >= 0)
        return known;
    // A new column: the rows so far do not have it.
    const qsizetype width = m_keys.size();
    m_keys.append(key);
    m_previous.append(Previous{});
    m_sharing.append(Sharing{});
    m_row.append(RowStore::kMissing);
    const auto widen = [width](RowStore::Chunk& chunk) {
        QList<quint32> cells;
        cells.reserve(qsizetype(chunk.rows) * (width + 1));
        for (quint32 r = 0; r < chunk.rows; ++r) {
            const quint32* row = chunk.cells.constData() + qsizetype(r) * width;
            cells.append(QList<quint32>(row, row + width));
            cells.append(RowStore::kMissing);
        }
        chunk.cells = std::move(cells);
    };
    for (RowStore::Chunk& chunk : m_chunks)
        widen(chunk);
    widen(m_chunk);
    return width;
}

void RowStoreBuilder::beginRow()
{
    if (quint32(m_chunk.texts.size()) >= RowStore::kMaxStart / 2)
        closeChunk();
    m_row.fill(RowStore::kMissing);
}

bool RowStoreBuilder::take(qsizetype column, quint32 cell)
{
    if (m_row[column] != RowStore::kMissing)
        return false;
    m_row[column] = cell;
    return true;
}

quint32 RowStoreBuilder::startText(qsizetype size)
{
    const quint32 start = quint32(m_chunk.texts.size());
    if (size < qsizetype(RowStore::kLongTextUnit)) {
        m_chunk.texts.append(QChar(char16_t(size)));
    } else {
        m_chunk.texts.append(QChar(char16_t(RowStore::kLongTextUnit | (size >> 16))));
        m_chunk.texts.append(QChar(char16_t(size & 0xFFFF)));
    }
    return start;
}

template <class Text> quint32 RowStoreBuilder::append(Text text)
{
    const quint32 start = startText(text.size());
    m_chunk.texts.append(text);
    return start;
}

template <class Text> quint32 RowStoreBuilder::store(qsizetype column, Text text)
{
    Sharing& sharing = m_sharing[column];
    if (sharing.off)
        return append(text);
    TextTable& table = threadTable();
    if (m_tag.value == 0 || table.owner != m_tag.value) {
        if (m_tag.value == 0)
            m_tag.value = newTableTag();
        table.reset(m_tag.value);
    }
    const quint32 hash = textHash(text);
    const QString& block = m_chunk.texts;
    const quint32 found =
        table.find(hash, [&block, text](quint32 start) { return sameText(block, start, text); });
    ++sharing.tries;
    if (found != RowStore::kMissing) {
        ++sharing.hits;
        return found;
    }
    const quint32 start = append(text);
    if (!table.full())
        table.insert(hash, start);
    // A column whose texts have not repeated (a line's own number, its time to the second)
    // is spared the look-ups for the rest of the chunk.
    if ((sharing.tries == kTrial || table.full()) && sharing.hits * kTrialShare < sharing.tries)
        sharing.off = true;
    return start;
}

bool RowStoreBuilder::setText(qsizetype column, QStringView text)
{
    if (m_row[column] != RowStore::kMissing)
        return false;
    const quint32 start = store(column, text);
    m_row[column] = start;
    m_previous[column] = Previous{{}, start, quint32(m_chunks.size())};
    return true;
}

bool RowStoreBuilder::setLatin1(qsizetype column, QByteArrayView text)
{
    if (m_row[column] != RowStore::kMissing)
        return false;
    const quint32 start = store(column, QLatin1StringView(text.data(), text.size()));
    m_row[column] = start;
    m_previous[column] = Previous{{}, start, quint32(m_chunks.size())};
    return true;
}

bool RowStoreBuilder::setNotText(qsizetype column)
{
    m_previous[column] = Previous{};
    return take(column, RowStore::kNotText);
}

bool RowStoreBuilder::setSameAsPrevious(qsizetype column, QByteArrayView raw)
{
    const Previous& previous = m_previous[column];
    if (previous.cell >= RowStore::kNotText || previous.chunk != quint32(m_chunks.size()) ||
        previous.raw.isNull() || previous.raw != raw)
        return false;
    return take(column, previous.cell);
}

void RowStoreBuilder::notePrevious(qsizetype column, QByteArrayView raw)
{
    m_previous[column].raw = raw;
}

void RowStoreBuilder::endRow()
{
    m_chunk.cells.append(m_row);
    ++m_chunk.rows;
    ++m_rowCount;
}

void RowStoreBuilder::closeChunk()
{
    if (m_chunk.rows == 0)
        return;
    m_chunk.texts.squeeze();
    m_chunk.cells.squeeze();
    m_chunks.append(std::exchange(m_chunk, {}));
    // The next chunk's texts share nothing with this one's.
    m_tag.value = 0;
    std::fill(m_sharing.begin(), m_sharing.end(), Sharing{});
}

QExplicitlySharedDataPointer<RowStore> RowStoreBuilder::join(QList<RowStoreBuilder>& pieces)
{
    QExplicitlySharedDataPointer<RowStore> store(new RowStore);
    for (const RowStoreBuilder& piece : std::as_const(pieces))
        addKeys(store->keys, piece.m_keys);
    for (RowStoreBuilder& piece : pieces) {
        piece.closeChunk();
        const bool sameColumns = piece.m_keys == store->keys;
        for (RowStore::Chunk& chunk : piece.m_chunks) {
            if (!sameColumns)
                chunk.cells = laidOut(chunk.cells, chunk.rows, piece.m_keys, store->keys);
            store->chunks.append(std::move(chunk));
        }
        piece.m_chunks.clear();
    }
    store->countRows();
    return store;
}

} // namespace shop
