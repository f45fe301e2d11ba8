#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QObject;

namespace shop {

// Form fields of a write, sent in this order.
using FormFields = QList<QPair<QString, QString>>;

// The raw answer of a read.
struct ReadAnswer {
    int status = 0; // HTTP status; 0 when no answer arrived
    QByteArray body;
    QByteArray charset; // from the Content-Type, lower case; empty when it names none
    QString error;      // why no answer arrived; empty when one did
};

// A read decoded into rows. The status is given whatever it is: only the search loaders
// require 200; other readers take the rows of any answer that decodes.
struct ReadResult {
    int status = 0;        // HTTP status; 0 when no answer arrived
    QList<ServerRow> rows; // the answer's rows, in the server's order
    QString error;         // no answer, or an answer that is not a JSON array of objects
    // When the server sent only the rows appended since the answer kept for the script: the
    // rows of that answer, which `rows` begins with unchanged (a reader that worked something
    // out from them need only add the rest). Empty otherwise.
    QList<ServerRow> extends = {};
    bool ok() const { return error.isEmpty(); }
};

// A write succeeded when the server answered with a status below 400. The answer's body is
// never read.
struct WriteResult {
    bool ok = false;
    int status = 0; // 0 when no answer arrived
    QString error;  // empty when ok
};

// The local shop server: one PHP script per operation under <base URL>/torvane/, the base URL
// being the ServerUrl outside value. Scripts take no query.
//
// Every request runs on the UI thread through one network manager and answers through a
// callback tied to a context object (the screen that asked): once the context is destroyed,
// its callback never runs. Requests are not cancelled with their screen, so a write always
// reaches the server. When the base URL is unset or invalid the callback gets a failure on
// the next turn of the event loop, never before the call returns. A request that makes no
// progress for a while (a server that accepted and never answers) fails; see
// setTransferTimeouts.
class LocalServer
{
public:
    using ReadCallback = std::function<void(const ReadResult&)>;
    using RawCallback = std::function<void(const ReadAnswer&)>;
    using WriteCallback = std::function<void(const WriteResult&)>;

    // script is the file name, e.g. "vessale.php".
    //
    // The rows of the last 200 answer that came with an ETag are kept per script, and the next
    // read asks with If-None-Match: a 304 hands back those same rows (shared, not copied) with
    // the status they came with. A server that sends no ETag is asked in full every time. The
    // read also offers to take just what changed since (RFC 3229, `A-IM: appended-rows,
    // row-changes`): a server that can answers "226 IM Used" with the rows appended, or with the
    // rows written anew or added and the keys of the rows gone, and the kept rows with the
    // change applied are handed out and kept as one whole answer, as a 200 would be (`extends`
    // is set for rows appended only); a server that cannot answers as it would otherwise. A 226
    // that cannot be taken is forgotten and the read asked again in full. A read that fails keeps
    // what was kept and hands back no rows. A read asked while one of the same script is on its way
    // gets that one's answer instead of a request of its own. A large answer is decoded on worker
    // threads, in pieces while it arrives; the callback still runs on the UI thread.
    static void read(const QString& script, QObject* context, ReadCallback done);
    // The same GET, undecoded and never cached: for the one answer that is not rows
    // (lastelment.php).
    static void readRaw(const QString& script, QObject* context, RawCallback done);
    // key travels as the Idempotency-Key header: a server that has already stored a write
    // with that key does not store it again. Make one key (newWriteKey) per thing written and
    // send the same key again when retrying it after a failure, whose answer may have been
    // lost after the server stored it.
    static void write(const QString& script, const FormFields& fields, const QByteArray& key,
                      QObject* context, WriteCallback done);
    // A new, unique write key.
    static QByteArray newWriteKey();
    // The identity of the database behind the last read the server answered (its
    // Shop-Database header); empty before any, or when the server names none. An imported or
    // recreated database has an identity of its own.
    static QString databaseIdentity();

    // How long a read or a write may go without any progress before it fails (defaults:
    // 30 s for reads, whose answers can be large, and 5 s for writes). For tests.
    static void setTransferTimeouts(std::chrono::milliseconds read,
                                    std::chrono::milliseconds write);
    // Reads on their way, for a test that must not end while one is still coming: a read asked
    // later joins one on its way and would get its answer. For tests.
    static qsizetype readsUnderWay();

    // <base URL>/torvane/<script>, or why it cannot be built.
    static Result<QUrl> scriptUrl(const QString& script);
    // application/x-www-form-urlencoded, UTF-8, every reserved character percent-encoded.
    static QByteArray formBody(const FormFields& fields);

    // The program's one network manager (created on first use, owned by the application).
    static QNetworkAccessManager& network();

    LocalServer() = delete;
};

} // namespace shop
