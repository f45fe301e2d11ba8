/*
 * Builds repair-row fixtures: repairRow makes a row as the server sends it, asRow turns it into
 * the string map the program holds, jsonArray packs rows into one compact JSON body, and ids lists
 * their ids in order.
 */
#include "repairfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace shop::testing {

QJsonObject repairRow(const QString& id, const QString& phone, const QString& etat,
                      const QString& total, const QString& nom)
{
    // `telephone` carries the client's name, as the intake posts it; only id, phone, etat, total
    // and nom vary, every other field is fixed.
    return QJsonObject{{"id", id},
                       {"nom", nom},
                       {"phone", phone},
                       {"telephone", nom},
                       {"nomproduit", "A52"},
                       {"prixg", "230.0"},
                       {"prixt", "300.0"},
                       {"prixbene", "70.0"},
                       {"cridii", "0"},
                       {"date", "2026-12-01"},
                       {"date_retour", "lundi"},
                       {"problem", "Vis"},
                       {"etat", etat},
                       {"total", total},
                       {"numbon", "42"}};
}

ServerRow asRow(const QJsonObject& object)
{
    ServerRow row;
    // Each value is read with toString(); repairRow gives only strings, so each field keeps its
    // text.
    for (auto it = object.begin(); it != object.end(); ++it)
        row.insert(it.key(), it.value().toString());
    return row;
}

QByteArray jsonArray(const QList<QJsonObject>& rows)
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(row);
    // Compact output has no spacing or line breaks, so the body is a single line.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList ids(const QList<ServerRow>& rows)
{
    QStringList out;
    for (const ServerRow& row : rows)
        out << row.value(u"id");
    return out;
}

} // namespace shop::testing
