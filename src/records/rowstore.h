#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>

#include <functional>
#include <memory>
#include <optional>

namespace shop {

// One decoded list answer held compactly: a key table shared by every row, and the rows' texts
// side by side in a few large blocks. A whole-list answer of a large shop has half a million
// rows of some twenty values each; one allocation per value would cost three times the
// answer's own bytes and a cache miss on every value read.
//
// The rows lie in chunks (one per piece the decoder read on its own thread). Each chunk holds
// its texts in one UTF-16 block, each text as its length (one unit, or two when it needs more
// than 15 bits), the text and a 0 unit, and for every row one cell per column of the key
// table: where the row's text starts in the block, or that the key is missing or not text.
// Neighbouring rows with the same text in a column share it.
//
// A store never changes once built; rows read from it through ServerRow, as views into the
// blocks or as strings of their own.
class RowStore : public QSharedData
{
public:
    static constexpr quint32 kMissing = 0xFFFFFFFF;
    static constexpr quint32 kNotText = 0xFFFFFFFE;
    // A text's first length unit with this bit: a second unit follows (a long text).
    static constexpr quint32 kLongTextUnit = 0x8000;
    // Texts start below this in a block; a chunk is closed before its block grows past it.
    static constexpr quint32 kMaxStart = 0xF0000000;

    struct Chunk {
        QString texts;
        QList<quint32> cells; // rows × columns
        quint32 rows = 0;
    };

    // A value read as a number, once per answer: what the strict parsers (and the usual
    // number texts' short cut) make of the text under one key.
    struct Number {
        enum Flags : quint8 {
            Present = 1,  // the key is in the row
            Text = 2,     // ... and holds text
            Real = 4,     // the text reads as a real: `value`
            Whole = 8,    // the text reads as a whole number equal to `value`
            WholeBig = 16 // the text reads as a whole number too large for `value`: read the text
        };
        double value = 0;
        quint8 flags = 0;
    };

    QStringList keys; // the columns
    QList<Chunk> chunks;

    qsizetype columnCount() const { return keys.size(); }
    // The column of key, looked for first at hint; -1 when no row has the key.
    qsizetype column(QStringView key, qsizetype hint = -1) const;
    const quint32* cells(quint32 chunk, quint32 row) const
    {
        return chunks[chunk].cells.constData() + qsizetype(row) * keys.size();
    }
    // The text that starts at `start` in a chunk's block. In line: the long passes read a
    // text or two of every row through it.
    QStringView view(quint32 chunk, quint32 start) const
    {
        const char16_t* at =
            reinterpret_cast<const char16_t*>(chunks[chunk].texts.constData()) + start;
        qsizetype size = at[0];
        if (size & kLongTextUnit) {
            size = ((size & ~qsizetype(kLongTextUnit)) << 16) | at[1];
            return QStringView(at + 2, size);
        }
        return QStringView(at + 1, size);
    }
    // The same text, copied.
    QString text(quint32 chunk, quint32 start) const;

    // The numbers of one column, by chunk and row, parsed on first use (by any thread).
    const QList<QList<Number>>& numbers(qsizetype column) const;
    // What numbers() gives for a text: for a pass that parses as it reads.
    static Number parsed(QStringView text);
    // What numbers() gives for the cell of a row of `chunk`: none for a missing key, a present
    // 0 for a value that is no text, the text parsed otherwise.
    Number numberAt(quint32 chunk, quint32 cell) const
    {
        if (cell == kMissing)
            return {};
        if (cell == kNotText)
            return Number{0, Number::Present};
        return parsed(view(chunk, cell));
    }

    qsizetype rowCount() const;
    // The place of a chunk's first row among all the store's rows.
    qsizetype firstRow(quint32 chunk) const { return m_firstRows[chunk]; }
    void countRows();

    // Something a reader works out once per answer (an index of its rows by a key), kept with
    // the store: `make` runs on the first call for `name` (it may read numbers, not call
    // attached). What it keeps must not hold rows of this store (they would keep the store
    // alive): keep row places instead.
    template <class T, class Make>
    std::shared_ptr<const T> attached(const QString& name, Make make) const
    {
        QMutexLocker lock(&m_attachedLock);
        std::shared_ptr<const void>& kept = m_attached[name];
        if (!kept)
            kept = std::make_shared<const T>(make());
        return std::static_pointer_cast<const T>(kept);
    }

    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

private:
    using Numbers = QList<QList<Number>>;
    QList<qsizetype> m_firstRows; // by chunk
    mutable QHash<QString, std::shared_ptr<const void>> m_attached;
    mutable QMutex m_attachedLock;
    mutable QMutex m_numbersLock;
    // By column, set once (under the lock) and read without it: every number a screen sums
    // goes through here.
    std::unique_ptr<std::atomic<const Numbers*>[]> m_numbers;
};

// A store of the rows of `kept` followed by those of `added`, sharing both stores' chunks (their
// columns laid out anew only when the two do not have the same keys in the same order). It is
// a store of its own: nothing attached to either comes along.
QExplicitlySharedDataPointer<RowStore> joinStores(const RowStore& kept, const RowStore& added);

// Rows of a store, one after another in one of its chunks.
struct RowRun {
    const RowStore* store = nullptr;
    quint32 chunk = 0;
    quint32 first = 0;
    quint32 count = 0;
};
// A store of the given runs of rows, in order, sharing the texts of the stores they come from
// (only the cells of the rows are copied). Like joinStores, a store of its own.
QExplicitlySharedDataPointer<RowStore> pickRows(const QList<RowRun>& runs);

// Builds a store row by row. For the decoders: a reader keeps one builder per piece of the
// answer, and the pieces are joined at the end.
class RowStoreBuilder
{
public:
    RowStoreBuilder();

    // The column of a key, added when new. `position` is the key's place in its row: rows of
    // one answer nearly always give their keys in the same order, and the raw bytes of the key
    // at each place are kept to find the column without decoding the key again.
    qsizetype columnOfRaw(QByteArrayView rawKey, qsizetype position);
    // Adds the decoded key of rawKey (for a key columnOfRaw did not know).
    qsizetype addColumn(const QString& key, QByteArrayView rawKey, qsizetype position);
    qsizetype columnOf(const QString& key);

    void beginRow();
    // Each sets a value of the current row; false when the row already has that key.
    bool setText(qsizetype column, QStringView text);
    bool setLatin1(qsizetype column, QByteArrayView text);
    bool setNotText(qsizetype column);
    // The value raw (the quoted token of the answer) was the previous row's in this column:
    // shares its text. False when it was not, or the row already has the key.
    bool setSameAsPrevious(qsizetype column, QByteArrayView raw);
    // Remembers raw as the token of the value just set in column.
    void notePrevious(qsizetype column, QByteArrayView raw);
    void endRow();

    qsizetype rowCount() const { return m_rowCount; }
    const QStringList& keys() const { return m_keys; }

    // Joins the pieces' rows, in order, into one store.
    static QExplicitlySharedDataPointer<RowStore> join(QList<RowStoreBuilder>& pieces);

private:
    bool take(qsizetype column, quint32 cell);
    quint32 startText(qsizetype size);
    // The start of text in the chunk's block: an equal text's already there, or a new copy.
    template <class Text> quint32 store(qsizetype column, Text text);
    template <class Text> quint32 append(Text text);
    void closeChunk();

    QStringList m_keys;
    QList<QByteArray> m_rawKeyAt; // the raw key last seen at each position in a row
    QList<qsizetype> m_columnAt;  // and its column
    QList<RowStore::Chunk> m_chunks;
    RowStore::Chunk m_chunk;
    QList<quint32> m_row; // the current row's cells
    struct Previous {
        QByteArrayView raw;
        quint32 cell = RowStore::kMissing;
        quint32 chunk = 0;
    };
    QList<Previous> m_previous; // by column
    // How a column's texts met the chunk's table of texts so far.
    struct Sharing {
        quint32 tries = 0; // texts looked up
        quint32 hits = 0;  // ... found there
        bool off = false;  // they do not repeat: stored as they come, without a look-up
    };
    QList<Sharing> m_sharing; // by column
    // Names the chunk whose texts the thread's table holds. A copy of a builder (or a new
    // chunk) takes a name of its own when it first looks a text up.
    struct TableTag {
        quint64 value = 0;
        TableTag() = default;
        TableTag(const TableTag&) {}
        TableTag& operator=(const TableTag&)
        {
            value = 0;
            return *this;
        }
    };
    TableTag m_tag;
    qsizetype m_rowCount = 0;
};

} // namespace shop
