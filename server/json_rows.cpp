#include "json_rows.h"

#include "database.h"
#include "http_error.h"

#include <QList>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QVariant>

#include <sqlite3.h>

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
            appendJsonString(out, computed->value(query.value(computed->first).toString(),
                                                  query.value(computed->second).toString()));
        }
        out += '}';
        ++rows;
    }
    return {rows, lastKey};
}

// Writes UTF-8 text as a JSON string literal at `p`, escaping only what JSON requires, and
// returns the end; needs room for six bytes per input byte plus the quotes.
char* writeJsonUtf8(char* p, const char* text, qsizetype size)
{
    static const char hex[] = "0123456789abcdef";
    *p++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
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
                                           const QVariantList& values, QByteArray& out,
                                           bool first, const ComputedColumn* computed)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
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
    const auto textOf = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    };
    qint64 keyBytes = 0;
    for (const QByteArray& key : keys)
        keyBytes += key.size();
    QList<std::pair<const char*, int>> texts(columns);
    qint64 rows = 0;
    qint64 lastKey = 0;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Room for the row at its longest (every byte escaped as \u00XX), written through a
        // pointer and cut back to what was used: no append call per value.
        qsizetype longest = keyBytes + 3 * columns + 3;
        for (int i = 0; i < columns; ++i) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // Integers come as their decimal text, NULL as "".
            texts[i] = {value ? value : "", value ? sqlite3_column_bytes(stmt, i) : 0};
            longest += 6 * qsizetype(texts[i].second);
        }
        const qsizetype used = out.size();
        out.resize(used + longest);
        char* p = out.data() + used;
        if (!first)
            *p++ = ',';
        first = false;
        *p++ = '{';
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                *p++ = ',';
            std::memcpy(p, keys[i].constData(), size_t(keys[i].size()));
            p += keys[i].size();
            p = writeJsonUtf8(p, texts[i].first, texts[i].second);
        }
        out.resize(p - out.constData());
        lastKey = sqlite3_column_int64(stmt, 0);
        if (computed) {
            out += ',';
            out += keys[columns];
            appendJsonString(out, computed->value(textOf(computed->first),
                                                  textOf(computed->second)));
        }
        out += '}';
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
                                          const ComputedColumn* computed)
{
    if (db.dialect() == Dialect::Sqlite)
        return appendSelect(db, sql, {after}, out, first, computed);
    constexpr qint64 kPage = 20000;
    const QString paged = sql + u" LIMIT %1"_s.arg(kPage);
    qint64 rows = 0;
    qint64 lastKey = 0;
    for (;;) {
        const auto [n, last] = appendSelect(db, paged, {after}, out, first && rows == 0, computed);
        rows += n;
        if (n > 0)
            lastKey = after = last;
        if (n < kPage)
            return {rows, lastKey};
    }
}

} // namespace shop::server
