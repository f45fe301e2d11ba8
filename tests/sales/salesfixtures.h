#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVariantMap>

namespace shop::testing {

// Rows as the local server sends them: a compact JSON array of objects.
inline QByteArray jsonRows(const QList<QVariantMap>& rows)
{
    QJsonArray array;
    for (const QVariantMap& row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace shop::testing
