#include "json_rows.h"

#include "database.h"
#include "http_error.h"

#include <QList>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QVariant>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

bool needsEscape(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c == u'"' || c == u'\\'; });
}

void appendEscaped(QByteArray& out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start)
            out += text.mid(start, end - start).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        flush(i);
        start = i + 1;
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    flush(text.size());
}

} // namespace

void appendJsonString(QByteArray& out, QStringView text)
{
    out += '"';
    if (needsEscape(text)) {
        appendEscaped(out, text);
    } else {
        // The common case: encode straight into the answer's buffer, no temporary.
        QStringEncoder encoder(QStringEncoder::Utf8);
        const qsizetype used = out.size();
        out.resize(used + encoder.requiredSpace(text.size()));
        char* end = encoder.appendToBuffer(out.data() + used, text);
        out.truncate(end - out.constData());
    }
    out += '"';
}

namespace {

void appendValue(QByteArray& out, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        appendJsonString(out, *static_cast<const QString*>(v.constData()));
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        out += '"';
        out += QByteArray::number(v.toLongLong());
        out += '"';
        break;
    default:
        if (v.isNull())
            out += "\"\"";
        else
            appendJsonString(out, v.toString());
    }
}

// `"name":` for every column of a result, and of the computed one.
QList<QByteArray> keysOf(const QStringList& names, const ComputedColumn* computed)
{
    QList<QByteArray> keys;
    for (const QString& name : names + (computed ? QStringList{computed->name} : QStringList{})) {
        QByteArray key;
        appendJsonString(key, name);
        keys << key + ':';
    }
    return keys;
}

std::pair<qint64, qint64> appendQueryRows(QSqlQuery& query, QByteArray& out, bool first,
                                          const ComputedColumn* computed)
{
    QList<QByteArray> keys;
    int columns = 0;
    qint64 rows = 0;
    qint64 lastKey = 0;
    while (query.next()) {
        if (rows == 0) {
            const QSqlRecord record = query.record();
            columns = record.count();
            QStringList names;
            for (int i = 0; i < columns; ++i)
                names << record.fieldName(i);
            keys = keysOf(names, computed);
        }
        out += first ? "{" : ",{";
        first = false;
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                out += ',';
            out += keys[i];
            const QVariant v = query.value(i);
            if (i == 0)
                lastKey = v.toLongLong();
            appendValue(out, v);
        }
        if (computed) {
            out += ',';
            out += keys[columns];
            out += computed->json(query.value(computed->first).toString().toUtf8(),
                                  query.value(computed->second).toString().toUtf8());
        }
        out += '}';
        ++rows;
    }
    return {rows, lastKey};
}

// Copies a few bytes (a key, a phone) without a library call: rows are written in millions of
// such pieces.
inline char* put(char* p, const char* from, qsizetype size)
{
    if (size >= 8 && size <= 16) {
        std::memcpy(p, from, 8);
        std::memcpy(p + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(p, from, 4);
        std::memcpy(p + size - 4, from + size - 4, 4);
    } else {
        std::memcpy(p, from, size_t(size));
    }
    return p + size;
}

// Readies the memory of `out` from offset `from` up to `to` (within its room) in one call:
// a whole list fills hundreds of megabytes, and taking each fresh page on a fault of its own
// costs as much as writing the rows. Nothing is written; where the call is not known, the
// pages simply come on first use.
void readyPages(QByteArray& out, qsizetype from, qsizetype to)
{
#if defined(Q_OS_LINUX)
#ifdef MADV_POPULATE_WRITE
    constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int kPopulateWrite = 23; // Linux 5.14; older systems decline it
#endif
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const auto base = quintptr(out.constData());
    const quintptr begin = (base + quintptr(from)) & ~(page - 1);
    const quintptr end = (base + quintptr(std::min(to, out.capacity()))) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
#else
    Q_UNUSED(out);
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

constexpr quint64 kEveryByte = 0x0101010101010101ULL;

// Whether any of the eight bytes of `w` is one JSON strings must escape: a control character,
// the quote or the backslash. Exact for the word as a whole (a single byte's flag may not be).
inline bool anyToEscape(quint64 w)
{
    const auto zeroIn = [](quint64 v) { return (v - kEveryByte) & ~v & (kEveryByte * 0x80); };
    const quint64 below20 = (w - kEveryByte * 0x20) & ~w & (kEveryByte * 0x80);
    return (below20 | zeroIn(w ^ (kEveryByte * '"')) | zeroIn(w ^ (kEveryByte * '\\'))) != 0;
}

// Writes UTF-8 text as a JSON string literal at `p`, escaping only what JSON requires, and
// returns the end; needs room for six bytes per input byte plus the quotes. Text with nothing
// to escape, nearly all of it, is copied eight bytes at a time.
char* writeJsonUtf8(char* p, const char* text, qsizetype size)
{
    static const char hex[] = "0123456789abcdef";
    *p++ = '"';
    qsizetype i = 0;
    while (i < size) {
        for (quint64 w; i + 8 <= size; i += 8, p += 8) {
            std::memcpy(&w, text + i, 8);
            if (anyToEscape(w))
                break;
            std::memcpy(p, &w, 8);
        }
        if (i == size)
            break;
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = char(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *p++ = char(c);
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        case '\b':
            *p++ = 'b';
            break;
        case '\f':
            *p++ = 'f';
            break;
        default:
            std::memcpy(p, "u00", 3);
            p += 3;
            *p++ = hex[c >> 4];
            *p++ = hex[c & 0xf];
        }
    }
    *p++ = '"';
    return p;
}

sqlite3* sqliteHandle(const Database& db)
{
    const QVariant handle = db.connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::pair<qint64, qint64> appendSqliteRows(sqlite3* handle, const QString& sql,
                                           const QVariantList& values, QByteArray& out, bool first,
                                           const ComputedColumn* computed)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw HttpError::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
    }
    const int columns = sqlite3_column_count(stmt);
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    const QList<QByteArray> keys = keysOf(names, computed);
    qint64 keyBytes = 0;
    for (const QByteArray& key : keys)
        keyBytes += key.size();
    // Rows are written through a pointer into room made ahead of them, in large steps, and the
    // answer is cut back to what was written once the rows end (or fail): no call per value.
    qsizetype end = out.size();
    qsizetype ready = end; // room readied ahead of the rows
    const auto cut = qScopeGuard([&] { out.truncate(end); });
    QList<std::pair<const char*, int>> texts(columns);
    qint64 rows = 0;
    qint64 lastKey = 0;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        qsizetype longest = keyBytes + 3 * columns + 3;
        for (int i = 0; i < columns; ++i) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // Integers come as their decimal text, NULL as "".
            texts[i] = {value ? value : "", value ? sqlite3_column_bytes(stmt, i) : 0};
            longest += 6 * qsizetype(texts[i].second); // every byte escaped as \u00XX
        }
        QByteArrayView extra;
        if (computed) {
            extra = computed->json(
                QByteArrayView(texts[computed->first].first, texts[computed->first].second),
                QByteArrayView(texts[computed->second].first, texts[computed->second].second));
            longest += extra.size();
        }
        if (out.size() - end < longest) {
            out.resize(end + std::max(longest, std::max<qsizetype>(1 << 20, end / 2)));
            ready = std::min(ready, end);
        }
        if (end + longest > ready) {
            // Ahead of the rows by half what is written (64 KiB to 4 MiB): a short list is
            // not given room it never uses.
            const qsizetype to = end + longest + std::clamp<qsizetype>(end / 2, 64 << 10, 4 << 20);
            readyPages(out, ready, to);
            ready = to;
        }
        char* p = out.data() + end;
        if (!first)
            *p++ = ',';
        first = false;
        *p++ = '{';
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                *p++ = ',';
            p = put(p, keys[i].constData(), keys[i].size());
            p = writeJsonUtf8(p, texts[i].first, texts[i].second);
        }
        if (computed) {
            *p++ = ',';
            p = put(p, keys[columns].constData(), keys[columns].size());
            p = put(p, extra.data(), extra.size());
        }
        *p++ = '}';
        end = p - out.constData();
        lastKey = sqlite3_column_int64(stmt, 0);
        ++rows;
    }
    if (step != SQLITE_DONE)
        throw HttpError::database(QString::fromUtf8(sqlite3_errmsg(handle)));
    return {rows, lastKey};
}

} // namespace

std::pair<qint64, qint64> appendSelect(const Database& db, const QString& sql,
                                       const QVariantList& values, QByteArray& out, bool first,
                                       const ComputedColumn* computed)
{
    if (sqlite3* handle = db.dialect() == Dialect::Sqlite ? sqliteHandle(db) : nullptr)
        return appendSqliteRows(handle, sql, values, out, first, computed);
    QSqlQuery q = db.select(sql, values);
    return appendQueryRows(q, out, first, computed);
}

QByteArray writeRows(QSqlQuery& query)
{
    QByteArray out;
    out.reserve(4096);
    out += '[';
    appendQueryRows(query, out, true, nullptr);
    out += ']';
    return out;
}

std::pair<qint64, qint64> appendRowsAfter(const Database& db, const QString& sql, qint64 after,
                                          QByteArray& out, bool first,
                                          const ComputedColumn* computed,
                                          const QVariantList& values)
{
    if (db.dialect() == Dialect::Sqlite)
        return appendSelect(db, sql, values + QVariantList{after}, out, first, computed);
    constexpr qint64 kPage = 20000;
    const QString paged = sql + u" LIMIT %1"_s.arg(kPage);
    qint64 rows = 0;
    qint64 lastKey = 0;
    for (;;) {
        const auto [n, last] = appendSelect(db, paged, values + QVariantList{after}, out,
                                            first && rows == 0, computed);
        rows += n;
        if (n > 0)
            lastKey = after = last;
        if (n < kPage)
            return {rows, lastKey};
    }
}

std::pair<qint64, qint64> appendRowsOfKeys(const Database& db, const QString& sql,
                                           const QVariantList& values, const QList<qint64>& keys,
                                           QByteArray& out, bool first,
                                           const ComputedColumn* computed)
{
    // Below the 999 placeholders older SQLite libraries take in one statement.
    constexpr qsizetype kKeysPerStatement = 900;
    qint64 rows = 0;
    qint64 lastKey = 0;
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerStatement) {
        const qsizetype n = std::min(kKeysPerStatement, keys.size() - from);
        QString marks;
        marks.reserve(n * 2);
        QVariantList bound = values;
        bound.reserve(values.size() + n);
        for (qsizetype i = 0; i < n; ++i) {
            marks += i == 0 ? u"?"_s : u",?"_s;
            bound << keys[from + i];
        }
        const auto [got, last] =
            appendSelect(db, sql.arg(marks), bound, out, first && rows == 0, computed);
        rows += got;
        if (got > 0)
            lastKey = last;
    }
    return {rows, lastKey};
}

} // namespace shop::server
