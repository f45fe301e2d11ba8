#include "records/rowdecoder.h"

#include "records/flatjson.h"
#include "records/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <cmath>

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
            return Failure{QStringLiteral("answer element %1 is not an object").arg(builder.rowCount())};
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
