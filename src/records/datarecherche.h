#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Catalogue products by name, sale price or stock date (vessale.php), for the counters,
// the stock and purchase screens and the repair intake.
namespace shop::datarecherche {

// One suggestion; every field is the row's text under the same key.
// A row must also carry `numfornuseur` as text, although the record drops it.
struct userr {
    QString nomproduit;
    QString codebar;
    QString time;
    QString prixt;

    static Result<userr> fromjason(const ServerRow& row);
};

class userrApi
{
public:
    using Answer = Result<QList<userr>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches vessale.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The field compared is named by the
    // `type_de_recherche` preference, read when the answer arrives: "prix" compares `prixt`,
    // "nom" `nomproduit`, anything else or unset `time` (the stock date).
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userrApi() = delete;
};

} // namespace shop::datarecherche
