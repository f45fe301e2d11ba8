#include "records/localserver.h"

#include "records/rowdecoder.h"
#include "records/storedwrites.h"
#include "settings/outsidesettings.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace shop {
namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds g_readTimeout = 30s;
std::chrono::milliseconds g_writeTimeout = 5s;

// Answers at least this large are decoded on a worker: a whole-list answer of a large shop
// takes long enough to decode that the counter would stop taking keys meanwhile.
constexpr qsizetype kDecodeOnWorker = 256 * 1024;

// How much of an answer the network manager may hold before the UI thread has taken it, and
// the parts it is taken in. Left unbounded, the manager's thread reads a large list into tens
// of megabytes while the UI thread is busy, memory that the system must hand out afresh (a
// page fault every 4 KB), and taking it all at once joins it into more fresh memory: that, and
// not the bytes themselves, was most of a large list's transfer time. Taken in small parts,
// the same memory serves again and again. The bound is wide enough that the manager's thread
// seldom waits for a busy UI thread: a wait costs a turn of its event loop.
constexpr qint64 kReadBuffer = 16 * 1024 * 1024;
constexpr qint64 kReadPart = 256 * 1024;

int statusOf(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// The connection failed, or broke or stalled before the whole answer arrived (an HTTP error
// status is not one of these: its answer is complete).
bool transportFailed(const QNetworkReply* reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

QString transportError(const QNetworkReply* reply, std::chrono::milliseconds timeout)
{
    // The transfer timeout aborts the reply, which Qt reports as a cancel.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("the local server made no progress for %1 s")
            .arg(double(timeout.count()) / 1000.0);
    return reply->errorString();
}

// Runs failed(error) on the next turn of the event loop, if context still lives then.
template <class Callback> void failLater(QObject* context, Callback done, const QString& error)
{
    QTimer::singleShot(0, context, [done = std::move(done), error] { done(error); });
}

// Starts the request; the reply deletes itself after finishing, and onFinished runs only if
// context is still alive then.
template <class OnFinished>
void whenFinished(QNetworkReply* reply, QObject* context, OnFinished onFinished)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, onFinished = std::move(onFinished)] { onFinished(reply); });
}

QNetworkRequest getRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(g_readTimeout.count()));
    return request;
}

// --- reads: kept answers and shared requests ------------------------------------------------
// Only touched on the UI thread.

struct Kept {
    QByteArray etag;
    int status = 0;
    QList<ServerRow> rows;
    bool appendable = false; // the rows are one whole answer: rows appended to them can be taken
};

struct Waiter {
    QPointer<QObject> context;
    LocalServer::ReadCallback done;
};

// By script URL, so that answers of two servers never mix.
QHash<QString, Kept>& keptAnswers()
{
    static QHash<QString, Kept> kept;
    return kept;
}

// The database named by the last read answered.
QString& lastDatabase()
{
    static QString identity;
    return identity;
}

// Writes answered so far. A read asked after a write was answered must not share a request
// sent before it: that answer may lack the written row.
quint64 g_writesAnswered = 0;

// The instance manipulations the reads take (RFC 3229): the rows appended since a kept answer,
// and the rows changed since it: each row written anew or added, in key order, with the key
// column named by Row-Key and the keys of the rows taken out in Rows-Gone ("4,9-12").
constexpr QByteArrayView kAppendedRows = "appended-rows";
constexpr QByteArrayView kRowChanges = "row-changes";

// What a 226 of kRowChanges says beside its rows.
struct RowChange {
    QString key;
    QList<std::pair<qint64, qint64>> gone; // ranges of keys, ascending
};

// Rows-Gone: keys and ranges of keys, ascending; none when it does not read so.
std::optional<QList<std::pair<qint64, qint64>>> goneRanges(const QByteArray& header)
{
    QList<std::pair<qint64, qint64>> out;
    if (header.trimmed().isEmpty())
        return out;
    for (const QByteArray& item : header.split(',')) {
        const QList<QByteArray> ends = item.trimmed().split('-');
        if (ends.size() > 2)
            return std::nullopt;
        bool ok = false, okLast = false;
        const qint64 first = ends.first().toLongLong(&ok);
        const qint64 last = ends.size() == 2 ? ends.last().toLongLong(&okLast) : first;
        if (!ok || (ends.size() == 2 && !okLast) || last < first ||
            (!out.isEmpty() && first <= out.last().second))
            return std::nullopt;
        out.append({first, last});
    }
    return out;
}

// One read request on its way and the reads that share its answer.
struct Flight {
    quint64 writesAnswered = 0; // when it was sent
    QList<Waiter> waiters;
    QUrl url;
    // The kept answer the request named, when it offered to take the rows appended to it: a
    // 226 extends this one, whatever is kept by the time it comes.
    std::optional<Kept> base;
};

void send(const QString& key, const std::shared_ptr<Flight>& flight, bool conditional);

// The latest request of each script URL on its way.
QHash<QString, std::shared_ptr<Flight>>& readsOnTheirWay()
{
    static QHash<QString, std::shared_ptr<Flight>> waiting;
    return waiting;
}

void answerWaiters(const QString& url, const std::shared_ptr<Flight>& flight,
                   const ReadResult& result)
{
    // Taken out first: a callback that reads the same script again starts a new request.
    if (readsOnTheirWay().value(url) == flight)
        readsOnTheirWay().remove(url);
    const QList<Waiter> waiters = std::exchange(flight->waiters, {});
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(result);
    }
}

// Forgets the answer kept for url when it is still `base`, and asks again in full for the same
// waiters: an appended answer that cannot be taken never leaves rows kept or handed out.
void askInFull(const QString& url, const std::shared_ptr<Flight>& flight, const Kept& base)
{
    const auto kept = keptAnswers().constFind(url);
    if (kept != keptAnswers().cend() && kept->etag == base.etag)
        keptAnswers().erase(kept);
    flight->base.reset();
    send(url, flight, false);
}

// A decoded answer: kept when it is a whole 200 answer with an ETag, then handed out. A 226
// is the change since the flight's base (the rows appended to it, or with `change` the rows
// changed and gone too): handed out and kept as a 200 of all the rows it makes.
void decoded(const QString& url, const std::shared_ptr<Flight>& flight, int status,
             const QByteArray& etag, Result<QList<ServerRow>> rows,
             const std::optional<RowChange>& change)
{
    ReadResult result;
    if (status == 226) {
        const Kept base = *flight->base;
        if (rows)
            rows = change ? changedRows(base.rows, *rows, change->key, change->gone)
                          : appendedRows(base.rows, *rows);
        if (!rows) {
            askInFull(url, flight, base);
            return;
        }
        // Rows that only follow the kept ones: a reader may go on from what it made of those.
        if (!change)
            result.extends = base.rows;
        status = base.status;
    }
    result.status = status;
    if (!rows) {
        // A failed decode keeps the previous ETag and rows: they are still what that ETag
        // names.
        result.error = rows.error();
        answerWaiters(url, flight, result);
        return;
    }
    result.rows = std::move(rows).value();
    if (status == 200) {
        if (etag.isEmpty())
            keptAnswers().remove(url);
        else
            keptAnswers().insert(url, Kept{etag, status, result.rows,
                                           result.rows.isEmpty() || wholeAnswer(result.rows)});
    }
    answerWaiters(url, flight, result);
}

void readFinished(const QString& url, const std::shared_ptr<Flight>& flight, QNetworkReply* reply,
                  std::unique_ptr<RowStream>& received)
{
    const int status = statusOf(reply);
    if (status == 0 || transportFailed(reply)) {
        ReadResult result;
        result.status = status;
        result.error = transportError(reply, g_readTimeout);
        answerWaiters(url, flight, result);
        return;
    }
    if (status == 226) {
        // Rows appended to the answer the request named, and nothing else: an answer to a
        // request that offered none, of another manipulation or to another base, or one that
        // gives no tag to keep the whole by, is not taken.
        const QByteArray im = reply->rawHeader("IM").trimmed();
        if (!flight->base || (im != kAppendedRows && im != kRowChanges) ||
            reply->rawHeader("Delta-Base").trimmed() != flight->base->etag ||
            reply->rawHeader("ETag").isEmpty() ||
            (im == kRowChanges && (reply->rawHeader("Row-Key").trimmed().isEmpty() ||
                                   !goneRanges(reply->rawHeader("Rows-Gone"))))) {
            if (flight->base) {
                askInFull(url, flight, *flight->base);
                return;
            }
            ReadResult result;
            result.status = status;
            result.error = QStringLiteral("the server answered 226 to a read that asked none");
            answerWaiters(url, flight, result);
            return;
        }
    }
    if (status < 400)
        lastDatabase() = QString::fromLatin1(reply->rawHeader("Shop-Database"));
    if (status == 304) {
        ReadResult result;
        const auto kept = keptAnswers().constFind(url);
        if (kept == keptAnswers().cend()) {
            result.status = status;
            result.error = QStringLiteral("the server answered 304 to a read with nothing kept");
        } else {
            result.status = kept->status;
            result.rows = kept->rows; // shared with the kept copy, not copied
        }
        answerWaiters(url, flight, result);
        return;
    }
    if (!received)
        received = std::make_unique<RowStream>(charsetOf(reply->rawHeader("Content-Type")));
    received->append(reply->readAll());
    const QByteArray etag = reply->rawHeader("ETag");
    std::optional<RowChange> change;
    if (status == 226 && reply->rawHeader("IM").trimmed() == kRowChanges)
        change = RowChange{QString::fromUtf8(reply->rawHeader("Row-Key").trimmed()),
                           *goneRanges(reply->rawHeader("Rows-Gone"))};
    if (received->size() < kDecodeOnWorker) {
        decoded(url, flight, status, etag, received->finish(), change);
        return;
    }
    // The worker waits for the pieces still being read and hands the rows back to the UI
    // thread, where the network manager lives.
    QtConcurrent::run(
        [stream = std::shared_ptr<RowStream>(std::move(received))] { return stream->finish(); })
        .then(&LocalServer::network(),
              [url, flight, status, etag, change](Result<QList<ServerRow>> rows) {
                  decoded(url, flight, status, etag, std::move(rows), change);
              });
}

} // namespace

QNetworkAccessManager& LocalServer::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Torn down while the application still stands: left to the application's own
        // child cleanup, its transfer thread could still be handing out an event after the
        // application had gone, and the program crashed on its way out.
        qAddPostRoutine([] { delete manager.data(); });
    }
    return *manager;
}

qsizetype LocalServer::readsUnderWay()
{
    return readsOnTheirWay().size();
}

void LocalServer::setTransferTimeouts(std::chrono::milliseconds read,
                                      std::chrono::milliseconds write)
{
    g_readTimeout = read;
    g_writeTimeout = write;
}

QString LocalServer::databaseIdentity()
{
    return lastDatabase();
}

QByteArray LocalServer::newWriteKey()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

Result<QUrl> LocalServer::scriptUrl(const QString& script)
{
    const QString base = outsideValue(Outside::ServerUrl);
    if (base.isEmpty())
        return Failure{QStringLiteral("the local server address is not set (%1)")
                           .arg(outsideEnvName(Outside::ServerUrl))};
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{QStringLiteral("the local server address is not a valid http URL")};
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/torvane/" + script);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QByteArray LocalServer::formBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += key.toUtf8().toPercentEncoding();
        body += '=';
        body += value.toUtf8().toPercentEncoding();
    }
    return body;
}

void LocalServer::readRaw(const QString& script, QObject* context, RawCallback done)
{
    Q_ASSERT(context);
    const Result<QUrl> url = scriptUrl(script);
    if (!url) {
        failLater(
            context,
            [done](const QString& error) {
                done(ReadAnswer{0, {}, {}, error});
            },
            url.error());
        return;
    }
    QNetworkReply* pending = network().get(getRequest(url.value()));
    whenFinished(pending, context, [done = std::move(done)](QNetworkReply* reply) {
        ReadAnswer answer;
        answer.status = statusOf(reply);
        if (answer.status == 0 || transportFailed(reply)) {
            answer.error = transportError(reply, g_readTimeout);
        } else {
            answer.body = reply->readAll();
            answer.charset = charsetOf(reply->rawHeader("Content-Type"));
        }
        done(answer);
    });
}

void LocalServer::read(const QString& script, QObject* context, ReadCallback done)
{
    Q_ASSERT(context);
    const Result<QUrl> url = scriptUrl(script);
    if (!url) {
        failLater(
            context,
            [done](const QString& error) {
                ReadResult result;
                result.error = error;
                done(result);
            },
            url.error());
        return;
    }
    const QString key = url->toString();
    if (const std::shared_ptr<Flight> flight = readsOnTheirWay().value(key);
        flight && flight->writesAnswered == g_writesAnswered) {
        flight->waiters.append(Waiter{context, std::move(done)});
        return;
    }
    auto flight = std::make_shared<Flight>(Flight{g_writesAnswered, {}, url.value(), {}});
    flight->waiters.append(Waiter{context, std::move(done)});
    readsOnTheirWay().insert(key, flight);
    send(key, flight, true);
}

namespace {

void send(const QString& key, const std::shared_ptr<Flight>& flight, bool conditional)
{
    QNetworkRequest request = getRequest(flight->url);
    if (const auto kept = keptAnswers().constFind(key);
        conditional && kept != keptAnswers().cend()) {
        request.setRawHeader("If-None-Match", kept->etag);
        // Only rows that are one whole answer can be appended to or changed.
        if (kept->appendable) {
            request.setRawHeader("A-IM",
                                 kAppendedRows.toByteArray() + ", " + kRowChanges.toByteArray());
            flight->base = *kept;
        }
    }
    QNetworkReply* reply = LocalServer::network().get(request);
    reply->setReadBufferSize(kReadBuffer);
    // The answer is decoded as it arrives, in pieces read on the global pool, so that a large
    // shop's list never lies in memory whole beside its rows.
    auto received = std::make_shared<std::unique_ptr<RowStream>>();
    QObject::connect(reply, &QNetworkReply::readyRead, &LocalServer::network(), [reply, received] {
        if (!*received)
            *received = std::make_unique<RowStream>(charsetOf(reply->rawHeader("Content-Type")));
        for (qint64 available = reply->bytesAvailable(); available > 0;
             available = reply->bytesAvailable())
            (*received)->append(reply->read(std::min(available, kReadPart)));
    });
    whenFinished(reply, &LocalServer::network(), [key, flight, received](QNetworkReply* finished) {
        readFinished(key, flight, finished, *received);
    });
}

} // namespace

StoredWrites& StoredWrites::instance()
{
    static StoredWrites* writes = new StoredWrites;
    return *writes;
}

void LocalServer::write(const QString& script, const FormFields& fields, const QByteArray& key,
                        QObject* context, WriteCallback done)
{
    Q_ASSERT(context);
    Q_ASSERT(!key.isEmpty());
    const Result<QUrl> url = scriptUrl(script);
    if (!url) {
        failLater(
            context,
            [done](const QString& error) {
                done(WriteResult{false, 0, error});
            },
            url.error());
        return;
    }
    QNetworkRequest request(url.value());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("Idempotency-Key", key);
    request.setTransferTimeout(int(g_writeTimeout.count()));
    QNetworkReply* pending = network().post(request, formBody(fields));
    // Counted whether or not the screen that asked is still there: the row may be stored.
    QObject::connect(pending, &QNetworkReply::finished, &network(), [pending, script] {
        ++g_writesAnswered;
        const int status = statusOf(pending);
        if (status > 0 && status < 400 && pending->error() == QNetworkReply::NoError)
            emit StoredWrites::instance().stored(script);
    });
    whenFinished(pending, context, [done = std::move(done)](QNetworkReply* reply) {
        WriteResult result;
        result.status = statusOf(reply);
        if (result.status == 0 || transportFailed(reply))
            result.error = transportError(reply, g_writeTimeout);
        else if (result.status >= 400)
            result.error = QStringLiteral("the server answered status %1").arg(result.status);
        else if (reply->error() != QNetworkReply::NoError)
            result.error = reply->errorString();
        result.ok = result.error.isEmpty();
        done(result);
    });
}

} // namespace shop
