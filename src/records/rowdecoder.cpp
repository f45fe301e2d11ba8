#include "records/rowdecoder.h"

#include "records/flatjson.h"
#include "records/numbers.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace shop {
namespace {

bool isUtf8(QByteArrayView charset)
{
    return charset == "utf-8" || charset == "utf8";
}

// The body as UTF-8 bytes, which is what the JSON reader takes.
Result<QByteArray> utf8Body(const QByteArray& body, QByteArrayView charset)
{
    if (isUtf8(charset))
        return body;
    QStringDecoder decoder = charset.isEmpty() ? QStringDecoder(QStringConverter::Latin1)
                                               : QStringDecoder(charset.toByteArray().constData());
    if (!decoder.isValid())
        return Failure{QStringLiteral("unsupported charset %1").arg(QString::fromLatin1(charset))};
    const bool ascii = std::all_of(body.cbegin(), body.cend(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && (charset.isEmpty() || charset == "iso-8859-1" || charset == "latin1"))
        return body; // ASCII reads the same in Latin-1 and UTF-8: skip the copy.
    const QString text = decoder(body);
    if (decoder.hasError())
        return Failure{QStringLiteral("body is not valid %1").arg(QString::fromLatin1(charset))};
    return text.toUtf8();
}

Result<QJsonDocument> parseUtf8Json(const QByteArray& utf8)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{QStringLiteral("answer is not JSON: ") + error.errorString()};
    if (!document.isArray())
        return Failure{QStringLiteral("answer is not a JSON array")};
    return document;
}

Result<QJsonDocument> parseJson(const QByteArray& body, QByteArrayView charset)
{
    Result<QByteArray> bytes = utf8Body(body, charset);
    if (!bytes)
        return Failure{bytes.error()};
    return parseUtf8Json(bytes.value());
}

} // namespace

QByteArray charsetOf(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray name = part.mid(eq + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        return name.toLower();
    }
    return {};
}

Result<QList<ServerRow>> decodeRows(const QByteArray& body, QByteArrayView charset)
{
    Result<QByteArray> bytes = utf8Body(body, charset);
    if (!bytes)
        return Failure{bytes.error()};
    // The usual answer goes straight into rows; anything unusual is read again by the general
    // JSON reader below, which also words the error.
    if (std::optional<QList<ServerRow>> rows = readFlatArray(bytes.value()))
        return std::move(*rows);

    Result<QJsonDocument> document = parseUtf8Json(bytes.value());
    if (!document)
        return Failure{document.error()};
    const QJsonArray array = document->array();

    RowStoreBuilder builder;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return Failure{
                QStringLiteral("answer element %1 is not an object").arg(builder.rowCount())};
        const QJsonObject object = element.toObject();
        builder.beginRow();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const qsizetype column = builder.columnOf(it.key());
            const QJsonValue value = it.value();
            if (value.isString())
                builder.setText(column, value.toString());
            else
                builder.setNotText(column);
        }
        builder.endRow();
    }
    QList<RowStoreBuilder> one{std::move(builder)};
    const QList<ServerRow> rows = rowsOf(RowStoreBuilder::join(one));
    return rows;
}

Result<QList<ServerRow>> appendedRows(const QList<ServerRow>& kept, const QList<ServerRow>& added)
{
    const RowStore* keptStore = wholeAnswer(kept);
    const RowStore* addedStore = wholeAnswer(added);
    if ((!kept.isEmpty() && !keptStore) || (!added.isEmpty() && !addedStore))
        return Failure{QStringLiteral("the rows appended to are not one whole answer")};
    if (added.isEmpty())
        return kept;
    if (kept.isEmpty())
        return added;
    return rowsOf(joinStores(*keptStore, *addedStore));
}

namespace {

// The rows of a whole answer's store by their key, in order; none when a row lacks a whole
// number there or the keys do not ascend.
struct KeyedRow {
    qint64 key;
    quint32 chunk;
    quint32 row;
};
std::optional<QList<KeyedRow>> keyedRows(const RowStore* store, const QString& key)
{
    QList<KeyedRow> out;
    if (!store)
        return out;
    const qsizetype column = store->column(key);
    if (column < 0)
        return store->rowCount() == 0 ? std::optional(out) : std::nullopt;
    out.reserve(store->rowCount());
    for (quint32 k = 0; k < quint32(store->chunks.size()); ++k) {
        for (quint32 r = 0; r < store->chunks[k].rows; ++r) {
            const quint32 cell = store->cells(k, r)[column];
            if (cell == RowStore::kMissing || cell == RowStore::kNotText)
                return std::nullopt;
            bool ok = false;
            const qint64 value = store->view(k, cell).toLongLong(&ok);
            if (!ok || (!out.isEmpty() && value <= out.last().key))
                return std::nullopt;
            out.append({value, k, r});
        }
    }
    return out;
}

} // namespace

Result<QList<ServerRow>> changedRows(const QList<ServerRow>& kept, const QList<ServerRow>& changed,
                                     const QString& key,
                                     const QList<std::pair<qint64, qint64>>& gone)
{
    const RowStore* keptStore = wholeAnswer(kept);
    const RowStore* changedStore = wholeAnswer(changed);
    if ((!kept.isEmpty() && !keptStore) || (!changed.isEmpty() && !changedStore))
        return Failure{QStringLiteral("the rows changed are not one whole answer")};
    const auto keptRows = keyedRows(keptStore, key);
    const auto changedKeyed = keyedRows(changedStore, key);
    if (!keptRows || !changedKeyed)
        return Failure{QStringLiteral("the rows changed are not in the order of their keys")};
    QList<RowRun> runs;
    const auto place = [&runs](const RowStore* store, const KeyedRow& row) {
        if (!runs.isEmpty()) {
            RowRun& last = runs.last();
            if (last.store == store && last.chunk == row.chunk &&
                last.first + last.count == row.row) {
                ++last.count;
                return;
            }
        }
        runs.append({store, row.chunk, row.row, 1});
    };
    qsizetype i = 0, j = 0, g = 0;
    const auto isGone = [&gone, &g](qint64 k) {
        while (g < gone.size() && gone[g].second < k)
            ++g;
        return g < gone.size() && gone[g].first <= k;
    };
    while (i < keptRows->size() || j < changedKeyed->size()) {
        if (j == changedKeyed->size() ||
            (i < keptRows->size() && (*keptRows)[i].key < (*changedKeyed)[j].key)) {
            if (!isGone((*keptRows)[i].key))
                place(keptStore, (*keptRows)[i]);
            ++i;
            continue;
        }
        if (i < keptRows->size() && (*keptRows)[i].key == (*changedKeyed)[j].key)
            ++i;
        place(changedStore, (*changedKeyed)[j++]);
    }
    if (runs.isEmpty())
        return QList<ServerRow>{};
    return rowsOf(pickRows(runs));
}

struct RowStream::Piece {
    QByteArray bytes;     // from the first object's opening brace to the last one's closing one
    QByteArray separator; // the bytes between this piece and the next
    RowStoreBuilder rows;
    QFuture<void> reading;
    enum class State { Reading, Read, Failed } state = State::Reading;
};

struct RowStream::Shared {
    QMutex lock;
    QList<std::shared_ptr<Piece>> pieces;
    qsizetype confirmed = 0; // the first pieces, read as every one before them: bytes let go
    bool failed = false;
};

RowStream::RowStream(QByteArrayView charset, qsizetype piece)
    : m_charset(charset.toByteArray()), m_pieceSize(std::max<qsizetype>(piece, 1)),
      m_cutting(isUtf8(charset)), m_shared(std::make_shared<Shared>())
{
}

// Pieces still being read hold what they need.
RowStream::~RowStream() = default;

void RowStream::append(const QByteArray& bytes)
{
    m_size += bytes.size();
    if (m_pending.isEmpty())
        m_pending = bytes; // the network's own piece, not copied
    else
        m_pending += bytes;
    if (m_cutting && m_pending.size() >= m_pieceSize)
        cut();
}

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

void RowStream::cut()
{
    if (m_head.isEmpty()) {
        // The array's opening bracket and the first object must come first; anything else is
        // left to the reader of the whole answer.
        const char* const begin = m_pending.constBegin();
        const char* const end = m_pending.constEnd();
        const char* p = begin;
        for (const char expected : {'[', '{'}) {
            if (expected == '{')
                ++p; // past the bracket
            while (p < end && isJsonSpace(*p))
                ++p;
            if (p == end)
                return; // more bytes to come
            if (*p != expected) {
                m_cutting = false;
                return;
            }
        }
        m_head = m_pending.first(p - begin);
        m_pending.remove(0, p - begin);
    }
    {
        QMutexLocker locker(&m_shared->lock);
        if (m_shared->failed) {
            // A piece did not read: the whole answer is read again, from here on as it came.
            m_cutting = false;
            return;
        }
    }
    const std::optional<ObjectBoundary> boundary =
        lastObjectBoundary(m_pending.constBegin(), m_pending.constEnd());
    if (!boundary)
        return;
    const qsizetype end = boundary->end - m_pending.constBegin();
    const qsizetype next = boundary->next - m_pending.constBegin();
    auto piece = std::make_shared<Piece>();
    piece->separator = m_pending.sliced(end, next - end);
    QByteArray rest;
    rest.reserve(2 * m_pieceSize);
    rest.append(QByteArrayView(m_pending).sliced(next));
    m_pending.truncate(end);
    piece->bytes = std::exchange(m_pending, std::move(rest));
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->pieces.append(piece);
    }
    piece->reading = QtConcurrent::run([shared = m_shared, piece] {
        const bool read =
            readFlatPiece(piece->bytes.constBegin(), piece->bytes.constEnd(), piece->rows);
        QMutexLocker locker(&shared->lock);
        piece->state = read ? Piece::State::Read : Piece::State::Failed;
        shared->failed = shared->failed || !read;
        // A piece can be trusted once every piece before it has read: it then began at a
        // true object. Until then its bytes are kept to read the whole again.
        while (shared->confirmed < shared->pieces.size() &&
               shared->pieces[shared->confirmed]->state == Piece::State::Read) {
            shared->pieces[shared->confirmed]->bytes = QByteArray();
            ++shared->confirmed;
        }
    });
}

Result<QList<ServerRow>> RowStream::finish()
{
    if (m_head.isEmpty()) // never cut: read as it came
        return decodeRows(std::exchange(m_pending, {}), m_charset);
    QList<std::shared_ptr<Piece>> pieces;
    qsizetype confirmed = 0;
    bool read = true;
    {
        QMutexLocker locker(&m_shared->lock);
        pieces = m_shared->pieces;
    }
    for (const std::shared_ptr<Piece>& piece : pieces)
        piece->reading.waitForFinished();
    {
        QMutexLocker locker(&m_shared->lock);
        confirmed = m_shared->confirmed;
        read = !m_shared->failed;
        m_shared->pieces.clear();
    }
    RowStoreBuilder last;
    if (read) {
        // The last objects, then the closing bracket and nothing but spaces.
        const char* begin = m_pending.constBegin();
        const char* end = m_pending.constEnd();
        while (end > begin && isJsonSpace(end[-1]))
            --end;
        read = end > begin && end[-1] == ']';
        if (read) {
            --end;
            while (end > begin && isJsonSpace(end[-1]))
                --end;
            read = readFlatPiece(begin, end, last);
        }
    }
    if (read) {
        QList<RowStoreBuilder> builders;
        builders.reserve(pieces.size() + 1);
        for (const std::shared_ptr<Piece>& piece : pieces)
            builders.append(std::move(piece->rows));
        builders.append(std::move(last));
        m_pending = QByteArray();
        return rowsOf(RowStoreBuilder::join(builders));
    }
    // The whole answer again: the pieces read before the first that did not as their rows
    // written back, then the bytes as they came.
    QByteArray body = m_head;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i < confirmed) {
            QList<RowStoreBuilder> one{std::move(pieces[i]->rows)};
            body += flatJsonObjects(rowsOf(RowStoreBuilder::join(one)));
        } else {
            body += pieces[i]->bytes;
        }
        body += pieces[i]->separator;
        pieces[i].reset();
    }
    body += std::exchange(m_pending, {});
    return decodeRows(body, m_charset);
}

Result<qint64> decodeLastElement(const QByteArray& body, QByteArrayView charset)
{
    const Failure invalid{QString::fromUtf16(invalidNumber)};
    Result<QJsonDocument> document = parseJson(body, charset);
    if (!document)
        return Failure{document.error()};
    const QJsonArray array = document->array();
    if (array.isEmpty() || !array.first().isObject())
        return invalid;
    const QJsonValue value = array.first().toObject().value(QStringLiteral("MAX(idd)"));
    // A server whose lot table is empty answers null: no lot yet, as 0 says.
    if (value.isNull())
        return qint64(0);
    if (value.isString())
        return parseWhole(value.toString());
    if (!value.isDouble())
        return invalid;
    // Integers that fit 64 bits stay exact; anything else arrives as a double.
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    const double real = value.toDouble();
    if (real != std::trunc(real))
        return invalid;
    return truncateToWhole(real);
}

} // namespace shop
