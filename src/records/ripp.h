#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Repair clients by phone (repartion.php), for the repair list.
namespace shop::ripp {

// One suggestion; every field is the row's text under the same key.
// A row must also carry `numbon` as text, although the record drops it.
struct user {
    QString phone;
    QString nom;

    static Result<user> fromjason(const ServerRow& row);
};

class userData
{
public:
    using Answer = Result<QList<user>>;
    using Callback = std::function<void(const Answer&)>;

    // Fetches repartion.php anew and answers, in the server's order, the records whose field
    // lower-cased contains the query lower-cased (an empty query keeps all). Fails when the
    // status is not 200 or any row lacks a key. The search compares `phone`.
    // done runs later, on the UI thread, and only while context lives.
    static void getuser(const QString& query, QObject* context, Callback done);

    userData() = delete;
};

} // namespace shop::ripp
