#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <memory>

namespace shop::testing {

// One request as the peer received it.
struct RecordedRequest {
    QByteArray method;                            // "GET", "POST"
    QByteArray target;                            // path with any query, as sent
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;                              // raw
    QList<QPair<QString, QString>> form;          // urlencoded body decoded, in order

    QByteArray header(QByteArrayView name) const; // first header of that name, any case
    bool hasHeader(QByteArrayView name) const;
};

// The first posted value of `key`, or "<absent>" when the form has none (so that a test can
// tell an empty value from a missing key).
QString formValue(const RecordedRequest& request, const QString& key);

// What the peer answers for one method and path.
struct Fixture {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8"; // empty: no Content-Type
    // Sent as the ETag header when set; a request whose If-None-Match names it gets a 304
    // with no body instead.
    QByteArray etag = {};
    // Never answered: the connection stays open until the client gives up.
    bool stuck = false;
    // More header lines (a redirect's Location, ...).
    QList<QPair<QByteArray, QByteArray>> headers = {};
    // The length announced: -1 the body's own, -2 none (the body ends with the connection); a
    // length longer than the body makes a transfer broken off half way.
    qint64 announcedLength = -1;
    // Answered only when releaseHeld() is called: a slow server, at the test's pace.
    bool held = false;
};

// An HTTP/1.1 peer on 127.0.0.1 and a free port that answers fixtures per method and path
// and records every request. Each connection carries one request with a Content-Length
// body and is closed after the answer. Unknown paths answer 404. A fixture given with
// serveNext answers one request only, before the standing one (in the order given).
class RecordingPeer : public QObject
{
    Q_OBJECT
public:
    explicit RecordingPeer(QObject* parent = nullptr);
    ~RecordingPeer() override;

    bool listen();
    // Listens over TLS with the tests' own certificate for 127.0.0.1, and makes this process
    // trust it; baseUrl() then starts with https.
    bool listenTls();
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    void serve(const QByteArray& method, const QByteArray& path, const Fixture& fixture);
    void serveNext(const QByteArray& method, const QByteArray& path, const Fixture& fixture);
    // Shortcuts for the local server's paths: /torvane/<script>.
    void serveRead(const QString& script, const Fixture& fixture);
    void serveWrite(const QString& script, const Fixture& fixture);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // The requests whose target is `target` (e.g. "/torvane/advente.php"), in order.
    QList<RecordedRequest> requestsTo(QByteArrayView target) const;
    void clearRequests() { m_requests.clear(); }
    // Answers every request held so far (Fixture::held), in the order they came; returns how
    // many were answered.
    int releaseHeld();
    // Runs the event loop until n requests in all have been answered or the time is up.
    bool waitForRequests(int n, int timeoutMs = 5000);

    // Decodes an application/x-www-form-urlencoded body ('+' is a space).
    static QList<QPair<QString, QString>> decodeForm(const QByteArray& body);

signals:
    void requestAnswered();

private:
    void accept();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request, const Fixture& fixture);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QByteArray, Fixture> m_fixtures;       // key: method + ' ' + path
    QHash<QByteArray, QList<Fixture>> m_oneOffs; // the same key
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
    struct Held {
        QPointer<QTcpSocket> socket;
        RecordedRequest request;
        Fixture fixture;
    };
    QList<Held> m_held;
};

// A base URL on which nothing listens: a port that was free a moment ago.
QUrl unusedBaseUrl();

} // namespace shop::testing
