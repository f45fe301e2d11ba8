#include "json_rows.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QVariant>

#include <algorithm>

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

} // namespace

std::pair<qint64, qint64> appendRows(QSqlQuery& query, QByteArray& out, bool first,
                                     const ComputedColumn* computed)
{
    QList<QByteArray> keys; // `"name":` for every column, built once
    int columns = 0;
    qint64 rows = 0;
    qint64 lastKey = 0;
    while (query.next()) {
        if (rows == 0) {
            const QSqlRecord record = query.record();
            columns = record.count();
            for (int i = 0; i < columns; ++i) {
                QByteArray key;
                appendJsonString(key, record.fieldName(i));
                keys << key + ':';
            }
            if (computed) {
                QByteArray key;
                appendJsonString(key, computed->name);
                keys << key + ':';
            }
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
            appendJsonString(out, computed->value(query));
        }
        out += '}';
        ++rows;
    }
    return {rows, lastKey};
}

QByteArray writeRows(QSqlQuery& query)
{
    QByteArray out;
    out.reserve(4096);
    out += '[';
    appendRows(query, out, true);
    out += ']';
    return out;
}

} // namespace shop::server
