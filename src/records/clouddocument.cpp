/*
 * Collects typed fields in call order and writes them as a create-request body. The outer object
 * is joined by hand from pieces that Qt's writer escapes, so the field order survives.
 * CloudRecord::text turns a field read back into display text.
 */
#include "records/clouddocument.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace shop {
namespace {

// A JSON value written compactly. QJsonObject sorts its keys, so the create body is joined by
// hand from pieces written here; each piece is still escaped by Qt's writer.
QByteArray compact(const QJsonValue& value)
{
    // Qt writes only an array or an object, so the value is wrapped in a one-element array and the
    // brackets are cut: a name nom comes out as "nom", quotes included.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2); // drop the enclosing [ ]
}

QJsonObject typedValue(const CloudDocument::Field& field)
{
    switch (field.type) {
    case CloudDocument::Type::String:
        return {{QStringLiteral("stringValue"), field.text}};
    case CloudDocument::Type::Integer:
        // An integer travels as decimal text: 42 gives {"integerValue":"42"}.
        return {{QStringLiteral("integerValue"), QString::number(field.integer)}};
    case CloudDocument::Type::Double:
        return {{QStringLiteral("doubleValue"), field.real}};
    case CloudDocument::Type::StringList: {
        QJsonArray values;
        for (const QString& text : field.texts)
            values.append(QJsonObject{{QStringLiteral("stringValue"), text}});
        // Each text becomes its own stringValue object; an empty list gives "values":[].
        return {{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case CloudDocument::Type::Null:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    }
    Q_UNREACHABLE();
}

} // namespace

// Every add appends, so a name given twice is written twice; each returns the document for
// chaining.
CloudDocument& CloudDocument::addString(const QString& name, const QString& value)
{
    Field field;
    field.name = name;
    field.text = value;
    m_fields.append(field);
    return *this;
}

CloudDocument& CloudDocument::addInteger(const QString& name, qint64 value)
{
    Field field;
    field.name = name;
    field.type = Type::Integer;
    field.integer = value;
    m_fields.append(field);
    return *this;
}

CloudDocument& CloudDocument::addDouble(const QString& name, double value)
{
    Field field;
    field.name = name;
    field.type = Type::Double;
    field.real = value;
    m_fields.append(field);
    return *this;
}

CloudDocument& CloudDocument::addStringList(const QString& name, const QStringList& values)
{
    Field field;
    field.name = name;
    field.type = Type::StringList;
    field.texts = values;
    m_fields.append(field);
    return *this;
}

CloudDocument& CloudDocument::addNull(const QString& name)
{
    Field field;
    field.name = name;
    field.type = Type::Null;
    m_fields.append(field);
    return *this;
}

QByteArray CloudDocument::toJson() const
{
    // An empty document gives {"fields":{}}.
    QByteArray body = "{\"fields\":{";
    bool first = true;
    for (const Field& field : m_fields) {
        if (!first)
            body += ',';
        first = false;
        body += compact(field.name);
        body += ':';
        body += compact(typedValue(field));
    }
    body += "}}";
    return body;
}

QString CloudRecord::text(const QString& name) const
{
    // An absent name gives an invalid QVariant, which counts as null, so absent and null both read
    // as empty.
    const QVariant value = fields.value(name);
    if (value.isNull())
        return {};
    // Timestamps are written in ISO form with milliseconds, a UTC one ending in Z; other types use
    // QVariant's own text, booleans as true or false.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs);
    return value.toString();
}

} // namespace shop
