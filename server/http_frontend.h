#pragma once

#include "http_types.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpServer;

namespace shop::server {

class Service;
class ReadPool;
class Connection;

// Puts a Service on a socket: a small HTTP/1.1 server over QTcpServer (keep-alive,
// Content-Length bodies, one request at a time per connection, answers in request order).
// Writes, and every request but whole-list reads, are handled on this thread one after the
// other with the one database connection, so they stay in order and are answered after their
// commit. Whole-list reads (GET /torvane/...) go to read workers when setReaders() gave some,
// bulk writes to their own worker when setBulkWriter() gave one.
//
// It guards the shop PC against what a browser page, a port scan or a stuck client can do:
// only requests addressed to this server (Host) and not sent by a foreign web page (Origin)
// are served; a request must arrive whole within a few seconds; answers that clients do not
// take are capped; connections are capped below the open-file limit.
class HttpFrontend : public QObject
{
    Q_OBJECT
public:
    struct Limits {
        // A request must arrive whole within this time, counted from when the connection starts
        // waiting for it (its opening, or the end of the previous answer).
        int requestTimeoutMs = 5000;
        qsizetype maxHeaderBytes = 16 * 1024;
        qsizetype maxBodyBytes = kMaxBodyBytes;
        // Answers not yet taken by their clients, all connections together. Past it, no large
        // whole-list read is started (they wait in line) until clients have taken enough: a
        // slow client slows the reads down, and keeps its answer. A read is large when a full
        // answer of its list has been largeAnswerBytes or more and it asks for a full one (no
        // If-None-Match): the sale lines of years, not the lots, users or credits a till reads
        // after every sale. Small reads never wait behind the large ones: the answers below
        // largeAnswerBytes are counted apart, against smallUnsentBytes of their own, so that
        // they are still bounded when many clients ask at once. Writes are never held back.
        // Clients that have taken nothing of their answer for about stallMs are taken for gone
        // and, while the total is past the cap, dropped, the longest stalled first; clients that
        // keep reading, however slowly, are never dropped.
        //
        // What the answers held can reach, with R read workers: maxUnsentBytes + (R - 1) large
        // answers (those started together just below the cap), plus smallUnsentBytes +
        // R * largeAnswerBytes for the small ones, plus the writes' and single rows' answers.
        qint64 maxUnsentBytes = qint64(256) << 20;
        int stallMs = 30000;
        // 0: an eighth of maxUnsentBytes.
        qint64 largeAnswerBytes = 0;
        // 0: a quarter of maxUnsentBytes.
        qint64 smallUnsentBytes = 0;
        // Open connections; a new one past it closes the connection idle the longest.
        // 0: from the process's open-file limit.
        int maxConnections = 0;
    };
    // Answers reads on one worker thread; made there, used and destroyed only there.
    using Reader = std::function<Response(const Request&)>;
    using ReaderFactory = std::function<Reader()>;

    explicit HttpFrontend(Service& service, QObject* parent = nullptr);
    HttpFrontend(Service& service, const Limits& limits, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // Serves whole-list reads on `threads` workers, each with the reader `factory` makes.
    void setReaders(int threads, ReaderFactory factory);

    // Writes that may change thousands of rows in one statement (a restock, a product's lines
    // deleted, a lot edit carried over to its lines) are answered on a thread of their own, with
    // the writer `factory` makes, so that the sales and other writes behind them go on meanwhile
    // on this thread. Without one (SQLite, which lets one writer in at a time anyway) they are
    // handled here like every write.
    void setBulkWriter(ReaderFactory factory);

    // Reads `path` once for no client, beside the workers, so that the answer it keeps between
    // reads is ready before the first client asks. Nothing without workers.
    void readAhead(const QString& path);

    // Returns the bound port (useful with port 0), or 0 when the address cannot be bound.
    quint16 listen(const QHostAddress& address, quint16 port);

    // Holds every request that arrives from now on, unanswered, until resume() hands them on in
    // their order (the database is being closed or swapped meanwhile).
    void pause();
    void resume();
    // No whole-list read or bulk write handed to a worker is still being answered.
    bool readsIdle() const;
    // Answers still being written to their clients.
    int answersUnderWay() const;
    // While held, no whole-list read starts (they wait in line); those under way go on.
    void holdReads(bool held);
    // Whole-list reads being answered on the workers now.
    bool readsRunning() const;

    int connectionCount() const { return int(m_connections.size()); }
    // Requests handed to the service or a reader so far.
    qint64 requestsHandled() const { return m_handled; }

signals:
    // A request was handed to the service or a reader (on this object's thread).
    void handed();

private:
    friend class Connection;
    void acceptPending();
    void handle(Connection* connection, Request request);
    void finished(Connection* connection);
    void enforceUnsentLimit();
    // What clients have yet to take, of large answers and of small ones.
    struct Unsent {
        qint64 large = 0;
        qint64 small = 0;
        qint64 total() const { return large + small; }
    };
    Unsent unsent() const;
    // Starts the reads held back by the cap once the answers held are below it again.
    void resumeReads();
    bool closeIdlest();
    // Whether `request` may start on a worker now, `free` workers being free.
    bool mayStartRead(const Request& request, int free);

    Service& m_service;
    Limits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<ReadPool> m_readers;
    std::unique_ptr<ReadPool> m_bulkWriter; // one worker: bulk writes stay in their order
    QList<Connection*> m_connections;
    // This machine's names, looked up once at start (a name resolved per request could be
    // pointed at us by any DNS server, which is what the Host check keeps out).
    QSet<QString> m_ownNames;
    QTimer m_stallCheck;
    // Large reads wait for the answers held to fall below the cap; small ones, for the small
    // answers held to fall below their share.
    bool m_largeHeldBack = false;
    bool m_smallHeldBack = false;
    bool readsHeldBack() const { return m_largeHeldBack || m_smallHeldBack; }
    bool m_readsHeld = false; // holdReads()
    // The largest full answer seen for each whole-list path.
    QHash<QString, qint64> m_answerBytes;
    qint64 m_handled = 0;
    bool m_paused = false;
    QList<QPair<QPointer<Connection>, Request>> m_held; // while paused
};

} // namespace shop::server
