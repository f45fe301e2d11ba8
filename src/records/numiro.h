#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Credit clients by phone (crid1.php), for the credit dialogs and the credit screen.
namespace shop::numiro {

// One suggestion; every field is the row's text under the same key.
// A row must also carry `prenom` as text, although the record drops it.
struct users {
    QString telephone;
    QString nom;

    static Result<users> fromjason(const ServerRow& row);
};

class userDatasa
{
public:
    using Answer = Result<QList<users>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches crid1.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The search compares `telephone`.
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userDatasa() = delete;
};

} // namespace shop::numiro
