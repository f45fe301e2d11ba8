#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Clients with their tax identifiers by phone (client.php), for the counters' client sale and its
// A4 invoice.
namespace shop::clientvoi {

// One suggestion; every field is the row's text under the same key.
struct user {
    QString nom;
    QString numtelephone;
    QString NIF;
    QString NIS;
    QString RCN;
    QString adrasse;

    static Result<user> fromjason(const ServerRow& row);
};

class userData
{
public:
    using Answer = Result<QList<user>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches client.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The search compares `numtelephone`.
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userData() = delete;
};

} // namespace shop::clientvoi
