#include "counterfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace shop::testing {

QJsonObject lot(const QString& codebar, const QString& nomproduit, const QString& prixt,
                const QString& stock)
{
    return QJsonObject{{"idd", "1"},
                       {"id", "11"},
                       {"codebar", codebar},
                       {"nomproduit", nomproduit},
                       {"prixg", "60"},
                       {"prixt", prixt},
                       {"prixt2", "90"},
                       {"priixbini", "40"},
                       {"prixg2", "55"},
                       {"prixbini2", "45"},
                       {"qtac", "20"},
                       {"stock", stock},
                       {"exp", "2027-01-01"},
                       {"time", "2024-05-12"},
                       {"mois", "2024-05"},
                       {"anne", "2024"},
                       {"nomfornuseur", "Atlas"},
                       {"numfornuseur", "0661"},
                       {"etat", "treu"},
                       {"verssement", "7"},
                       {"cridi", "3"}};
}

QJsonObject soldLine(const QString& codebar, const QString& etat)
{
    return QJsonObject{{"idd", "1"},   {"codebar", codebar}, {"qt", "3"},
                       {"etat", etat}, {"retour", "0"},      {"numbon", "611226"}};
}

QByteArray jsonArray(const QList<QJsonObject>& rows)
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(row);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace shop::testing
