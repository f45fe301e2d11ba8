#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Catalogue products by supplier name (vessale.php), for the purchase entry and the
// suppliers' products.
namespace shop::kistfourniseur {

// One suggestion; every field is the row's text under the same key.
struct userrr {
    QString nomproduit;
    QString codebar;
    QString time;
    QString nomfornuseur;
    QString numfornuseur;

    static Result<userrr> fromjason(const ServerRow& row);
};

class userrrApi
{
public:
    using Answer = Result<QList<userrr>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches vessale.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The search compares `nomfornuseur`.
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userrrApi() = delete;
};

} // namespace shop::kistfourniseur
