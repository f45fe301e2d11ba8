/*
 * Builds credit rows for tests, both as JSON objects and as ServerRow maps. creditRow is
 * creditJson passed through toRow.
 */
#include "creditfixtures.h"

namespace shop::testing {

QJsonObject creditJson(const QString& id, const QString& telephone, const QString& prixt,
                       const QString& cridii, const QString& nom)
{
    return QJsonObject{{"id", id},
                       {"nom", nom.isNull() ? telephone : nom},
                       {"prenom", ""},
                       {"telephone", telephone},
                       {"nomproduit", QString("Tapis " + id)},
                       {"qt", "1"},
                       {"prixt", prixt},
                       {"cridii", cridii},
                       {"prixg", "600"},
                       {"prixbene", "300"},
                       {"numbon", "77"},
                       {"date", "2026-12-01"},
                       {"mois", "2026-12"},
                       {"year", "2026"},
                       {"datecridi", ""}};
}

ServerRow toRow(const QJsonObject& object)
{
    ServerRow row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row.insert(it.key(), it.value().toString());
    return row;
}

ServerRow creditRow(const QString& id, const QString& telephone, const QString& prixt,
                    const QString& cridii, const QString& nom)
{
    return toRow(creditJson(id, telephone, prixt, cridii, nom));
}

} // namespace shop::testing
