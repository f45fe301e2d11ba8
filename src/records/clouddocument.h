#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace shop {

// The fields of a document to add to the cloud store, in the order they were given and with
// their types: the store keeps a real number apart from a text, and readers of a document
// rely on that.
class CloudDocument
{
public:
    enum class Type { String, Integer, Double, StringList, Null };

    struct Field {
        QString name;
        Type type = Type::String;
        QString text;       // String
        qint64 integer = 0; // Integer
        double real = 0;    // Double
        QStringList texts;  // StringList
    };

    CloudDocument& addString(const QString& name, const QString& value);
    CloudDocument& addInteger(const QString& name, qint64 value);
    CloudDocument& addDouble(const QString& name, double value);
    CloudDocument& addStringList(const QString& name, const QStringList& values);
    CloudDocument& addNull(const QString& name);

    const QList<Field>& fields() const { return m_fields; }

    // The body of a create request: {"fields": {name: typed value, ...}} in field order.
    // Integers travel as decimal text under "integerValue", as the REST API wants them.
    QByteArray toJson() const;

private:
    QList<Field> m_fields;
};

// A document read back from the store: its id (the last segment of its path) and its fields
// as a flat map. Texts, integers (qint64), reals (double), booleans and timestamps
// (QDateTime, UTC) keep their types; a null value is a null QVariant. Maps, arrays and the
// other kinds, which this program never writes, are left out.
struct CloudRecord {
    QString id;
    QVariantMap fields;

    // The field written as text ("" when absent or null): what screens show.
    QString text(const QString& name) const;
};

// Equality conditions on text fields, all of which a document must meet.
using CloudFilters = QList<QPair<QString, QString>>;

} // namespace shop
