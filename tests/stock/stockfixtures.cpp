/*
 * Builds JSON rows in the shape the server scripts return, and picks apart the requests a
 * RecordingPeer recorded. lotRow and saleRow fill every field the screens read, taking a few
 * values from the caller and fixing the rest. rowsJson wraps a list of such rows as one compact
 * JSON array for a Fixture body. The other helpers filter recorded posts by their /torvane/
 * target.
 */
#include "stockfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace shop::testing {

QJsonObject lotRow(const QString& idd, const QString& codebar, const QString& prixg,
                   const QString& stock, const QString& etat)
{
    // idd fills both idd and id, prixg also fills prixg2, and the name is built from the barcode,
    // so lotRow("2", "A", "120") names its product "Lait A".
    return QJsonObject{{"idd", idd},
                       {"id", idd},
                       {"codebar", codebar},
                       {"nomproduit", QString("Lait " + codebar)},
                       {"prixg", prixg},
                       {"prixt", "150"},
                       {"prixt2", "140"},
                       {"priixbini", "50"},
                       {"prixg2", prixg},
                       {"prixbini2", "50.0"},
                       {"qtac", "10"},
                       {"stock", stock},
                       {"exp", ""},
                       {"time", "2026-12-14"},
                       {"mois", "2026-12"},
                       {"anne", "2026"},
                       {"nomfornuseur", "Atlas"},
                       {"numfornuseur", "0661"},
                       {"etat", etat}};
}

QJsonObject saleRow(const QString& codebar, const QString& qt, const QString& etat,
                    const QString& retour)
{
    return QJsonObject{{"idd", "1"},     {"id", "1"},        {"codebar", codebar},
                       {"qt", qt},       {"etat", etat},     {"retour", retour},
                       {"prixt", "150"}, {"prixbene", "50"}, {"numfornuseur", "0661"}};
}

QByteArray rowsJson(const QList<QJsonObject>& rows)
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(row);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList formKeys(const RecordedRequest& request)
{
    QStringList keys;
    // Keys come out in posted order and repeated keys are kept, so a comparison against this list
    // checks both order and duplicates.
    for (const auto& [key, value] : request.form)
        keys << key;
    return keys;
}

QStringList postedScripts(const QList<RecordedRequest>& requests)
{
    QStringList scripts;
    for (const RecordedRequest& r : requests) {
        // mid(9) drops the nine characters of "/torvane/", leaving names such as "addclass.php".
        if (r.method == "POST" && r.target.startsWith("/torvane/"))
            scripts << QString::fromLatin1(r.target.mid(9));
    }
    return scripts;
}

QList<RecordedRequest> postsTo(const QList<RecordedRequest>& requests, const QString& script)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& r : requests) {
        // Matches the whole target exactly, so a script whose name merely starts the same way is
        // not counted.
        if (r.method == "POST" && r.target == "/torvane/" + script.toLatin1())
            found << r;
    }
    return found;
}

} // namespace shop::testing
