#pragma once

#include "form.h"
#include "http_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace shop::server {

class Database;
class KeptAnswers;
class ReadState;

using Clock = std::function<QDateTime()>;

// What a handler works with: the database and the local clock that dates rows. A read also
// gets the table counters it runs under and, when the server keeps whole-list answers between
// reads, where they are kept.
struct Context {
    Database& db;
    Clock now;
    KeptAnswers* kept = nullptr;
    const ReadState* state = nullptr;
    // A read whose client takes what changed since an answer it holds (see serveKeptList):
    // the tags it holds (its If-None-Match), whether it takes rows changed and gone besides
    // rows appended, and the tag this answer goes out with. When the kept list answers with
    // the change alone, `appendedTo` names the tag it applies to, `deltaIm` the instance
    // manipulation, `rowsGone` and `rowKey` what kRowChanges sends beside the rows.
    QByteArray appendedSince;
    bool takesAppendedRows = false;
    bool takesRowChanges = false;
    QByteArray etag;
    QByteArray appendedTo;
    QByteArray deltaIm;
    QByteArray rowsGone;
    QByteArray rowKey;

    QString today() const { return now().date().toString(u"yyyy-MM-dd"); }
    QString month() const { return now().date().toString(u"yyyy-MM"); }
    QString year() const { return now().date().toString(u"yyyy"); }
};

// The `/torvane/<name>.php` table: 18 reads (GET, answer a JSON array) and 28 writes (POST of
// a form; the answer is never read, so they answer `{}` once committed).
class Endpoints
{
public:
    using Read = std::function<QByteArray(Context&)>;
    using Write = std::function<void(Context&, const Form&)>;

    struct Endpoint {
        Read read;            // set for a GET endpoint
        Write write;          // set for a POST endpoint
        QStringList required; // keys a POST must carry, checked before the handler runs
        QStringList tables;   // tables a GET reads: their counters make its ETag
    };

    Endpoints();

    void addRead(const QString& name, QStringList tables, Read read);
    void addWrite(const QString& name, QStringList required, Write write);
    const Endpoint* find(const QString& name) const;
    QStringList names() const { return m_table.keys(); }

private:
    QHash<QString, Endpoint> m_table;
};

// Answers a GET: 304 with no body when its If-None-Match names the current state of the tables
// the endpoint reads, else the rows; either way with the ETag of that state.
Response answerRead(Context& c, const Endpoints::Endpoint& endpoint, const Request& request);

// Stores one sale line as advente.php does, its required keys checked first (400 without
// them), refusing (409) a second return of one sold line: for a write that records a line
// with its own change, in its one transaction.
void storeSaleLine(Context& c, const Form& f);

// One registration function per record group, each in its own file.
void addSaleEndpoints(Endpoints& e);
void addLotEndpoints(Endpoints& e);
void addCreditEndpoints(Endpoints& e);
void addRepairEndpoints(Endpoints& e);
void addClientEndpoints(Endpoints& e);
void addUserEndpoints(Endpoints& e);
void addBonEndpoints(Endpoints& e);

} // namespace shop::server
