#include "sales/salehistoryrows.h"

#include "records/numbers.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <utility>

namespace shop::history {

void Line::at(const ServerRow& row)
{
    m_row = &row;
    const RowStore* store = row.store();
    if (store != m_store) {
        m_store = store;
        m_chunk = 0;
        m_first = m_end = 0;
    }
    if (!store)
        return;
    const qsizetype position = row.position();
    if (position < m_first || position >= m_end) {
        // The chunk whose first row is the last at or before the position.
        quint32 low = 0;
        quint32 high = quint32(store->chunks.size());
        while (high - low > 1) {
            const quint32 middle = low + (high - low) / 2;
            if (store->firstRow(middle) <= position)
                low = middle;
            else
                high = middle;
        }
        m_chunk = low;
        m_first = store->firstRow(low);
        m_end = m_first + store->chunks[low].rows;
    }
    m_place = quint32(position - m_first);
}

void Key::bind(const RowStore* store)
{
    if (store == m_store)
        return;
    m_store = store;
    m_column = store ? store->column(m_name) : -1;
    m_parsed.fill(Parsed{});
}

quint32 Key::cell(const Line& line)
{
    bind(line.store());
    return m_column < 0 ? RowStore::kMissing : m_store->cells(line.chunk(), line.place())[m_column];
}

std::optional<QStringView> Key::view(const Line& line)
{
    if (!line.store())
        return line.row().findText(m_name, m_hint);
    const quint32 at = cell(line);
    if (at >= RowStore::kNotText)
        return std::nullopt;
    return m_store->view(line.chunk(), at);
}

RowStore::Number Key::number(const Line& line)
{
    if (!line.store())
        return line.row().number(m_name, m_hint);
    const quint32 at = cell(line);
    if (at >= RowStore::kNotText)
        return m_store->numberAt(line.chunk(), at);
    Parsed& slot = m_parsed[(at ^ (line.chunk() * 0x9E3779B1u)) % kParsedSlots];
    if (slot.cell != at || slot.chunk != line.chunk())
        slot = Parsed{line.chunk(), at, m_store->numberAt(line.chunk(), at)};
    return slot.number;
}

Result<double> Key::real(const Line& line)
{
    const RowStore::Number read = number(line);
    if (!(read.flags & RowStore::Number::Real))
        return Failure{QString::fromUtf16(invalidDouble)};
    return read.value;
}

Result<qint64> Key::whole(const Line& line)
{
    const RowStore::Number read = number(line);
    if (read.flags & RowStore::Number::Whole)
        return qint64(read.value);
    if (read.flags & RowStore::Number::WholeBig)
        return parseWhole(*view(line));
    return Failure{QString::fromUtf16(invalidNumber)};
}

namespace {

// How many rows ahead the numbering loads a row's cells (twice as far) and text.
constexpr quint32 kAhead = 8;

TextIds numberTexts(const RowStore& store, const QString& key)
{
    TextIds made;
    made.ids.resize(store.rowCount());
    const qsizetype column = store.column(key);
    qsizetype position = 0;
    for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
        // Neighbouring rows with the same text share its cell: no need to look it up again.
        quint32 lastCell = 0;
        quint32 lastId = TextIds::kNoText;
        const quint32 rows = store.chunks[k].rows;
        const char16_t* texts =
            reinterpret_cast<const char16_t*>(store.chunks[k].texts.constData());
        for (quint32 r = 0; r < rows; ++r, ++position) {
            const quint32 cell = column < 0 ? RowStore::kMissing : store.cells(k, r)[column];
            // The rows ahead are loaded early: reading the texts of a large answer one after
            // the other is otherwise one wait on memory per row.
            if (column >= 0 && r + 2 * kAhead < rows)
                __builtin_prefetch(store.cells(k, r + 2 * kAhead) + column);
            if (column >= 0 && r + kAhead < rows) {
                if (const quint32 ahead = store.cells(k, r + kAhead)[column];
                    ahead < RowStore::kNotText)
                    __builtin_prefetch(texts + ahead);
            }
            if (r == 0 || cell != lastCell) {
                lastCell = cell;
                lastId = TextIds::kNoText;
                if (cell < RowStore::kNotText)
                    lastId = quint32(made.known.insert(store.view(k, cell))) + 1;
            }
            made.ids[position] = lastId;
        }
    }
    return made;
}

// The numbered texts of one answer, by key. Each key is numbered once: whoever asks for a key
// being numbered on another thread waits for it alone, and never for another key.
class Numbered
{
public:
    std::shared_ptr<const TextIds> get(const RowStore& store, const QString& key)
    {
        QMutexLocker lock(&m_lock);
        for (;;) {
            if (const auto known = m_made.constFind(key); known != m_made.cend())
                return *known;
            if (!m_numbering.contains(key))
                break;
            m_ready.wait(&m_lock);
        }
        m_numbering.insert(key);
        lock.unlock();
        auto made = std::make_shared<const TextIds>(numberTexts(store, key));
        lock.relock();
        m_made.insert(key, made);
        m_numbering.remove(key);
        m_ready.wakeAll();
        return made;
    }

private:
    QMutex m_lock;
    QWaitCondition m_ready;
    QHash<QString, std::shared_ptr<const TextIds>> m_made;
    QSet<QString> m_numbering;
};

// Kept with the store (RowStore::attached keeps what it can move).
struct NumberedHolder {
    std::shared_ptr<Numbered> numbered = std::make_shared<Numbered>();
};

} // namespace

std::shared_ptr<const TextIds> textIds(const RowStore& store, const QString& key)
{
    const std::shared_ptr<const NumberedHolder> holder = store.attached<NumberedHolder>(
        QStringLiteral("history::textIds"), [] { return NumberedHolder(); });
    return holder->numbered->get(store, key);
}

void prepareAhead(const ServerRow& row, const QStringList& texts)
{
    if (!row.store())
        return;
    // Each key on its own thread: a search needs several, and each is a walk of its own
    // over the answer.
    for (const QString& key : texts)
        QThreadPool::globalInstance()->start([row, key] { textIds(*row.store(), key); });
}

} // namespace shop::history
