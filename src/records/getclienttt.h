#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Clients by phone (getclient.php), for a client's purchase slips.
namespace shop::getclienttt {

// One suggestion; every field is the row's text under the same key.
struct user {
    QString numtelephone;
    QString nom;

    static Result<user> fromjason(const ServerRow& row);
};

class userData
{
public:
    using Answer = Result<QList<user>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches getclient.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The search compares `numtelephone`.
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userData() = delete;
};

} // namespace shop::getclienttt
