/*
 * Serves canned HTTP answers from a local QTcpServer or QSslServer and records each request it
 * reads. accept() gives each new socket its own byte buffer, and onReadable() adds incoming bytes
 * until the head and the announced body are complete. It then parses the request and picks a
 * fixture by method and path, with any query cut off, and answers, holds or ignores it. One-off
 * fixtures from serveNext are used before the standing ones from serve. Held requests wait until
 * releaseHeld(), which answers only those whose socket is still connected.
 */
#include "recordingpeer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTest>

#include <utility>

namespace shop::testing {

// Scans the pairs in order, so a key posted twice gives its first value: "a=1&a=2" gives "1".
QString formValue(const RecordedRequest& request, const QString& key)
{
    for (const auto& [k, value] : request.form) {
        if (k == key)
            return value;
    }
    return QStringLiteral("<absent>");
}

// Compares the whole target as sent, query included, so "/x?y=1" does not match "/x".
QList<RecordedRequest> RecordingPeer::requestsTo(QByteArrayView target) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& r : m_requests) {
        if (r.target == target)
            found << r;
    }
    return found;
}

// Empty both for a missing header and for one sent with no value; hasHeader() tells the two apart.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// listenTls() later swaps in a TLS server in this one's place, with its own connection to
// accept().
RecordingPeer::RecordingPeer(QObject* parent) : QObject(parent), m_server(new QTcpServer)
{
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &RecordingPeer::accept);
}

bool RecordingPeer::listen()
{
    // Port 0 lets the system pick a free port, which port() reads back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

namespace {
QByteArray tlsFile(const char* name)
{
    QFile file(QStringLiteral(SHOP_TEST_TLS_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

bool RecordingPeer::listenTls()
{
    const QSslCertificate certificate(tlsFile("test-cert.pem"));
    const QSslKey key(tlsFile("test-key.pem"), QSsl::Rsa);
    // Nothing changes unless both files parse.
    if (certificate.isNull() || key.isNull())
        return false;
    // Adds the certificate to the process-wide default, so clients in this process accept the
    // server; the server's own configuration is copied after this and carries that trust too.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusted);

    auto server = std::make_unique<QSslServer>();
    QSslConfiguration own = QSslConfiguration::defaultConfiguration();
    own.setLocalCertificate(certificate);
    own.setPrivateKey(key);
    server->setSslConfiguration(own);
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &RecordingPeer::accept);
    // The plain server built in the constructor is destroyed here.
    m_server = std::move(server);
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 RecordingPeer::port() const
{
    return m_server->serverPort();
}

QUrl RecordingPeer::baseUrl() const
{
    // Uses the numeric loopback address that listen() binds to; no path is set.
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

void RecordingPeer::serve(const QByteArray& method, const QByteArray& path, const Fixture& fixture)
{
    // A later serve() for the same method and path replaces the earlier fixture.
    m_fixtures.insert(method + ' ' + path, fixture);
}

void RecordingPeer::serveNext(const QByteArray& method, const QByteArray& path,
                              const Fixture& fixture)
{
    // Queued per key: several calls answer successive requests in the order given, then the
    // standing fixture takes over.
    m_oneOffs[method + ' ' + path].append(fixture);
}

void RecordingPeer::serveRead(const QString& script, const Fixture& fixture)
{
    serve("GET", "/torvane/" + script.toUtf8(), fixture);
}

void RecordingPeer::serveWrite(const QString& script, const Fixture& fixture)
{
    serve("POST", "/torvane/" + script.toUtf8(), fixture);
}

bool RecordingPeer::waitForRequests(int n, int timeoutMs)
{
    // Stuck and held requests count too, since each is recorded before any answer; clearRequests()
    // resets the count.
    return QTest::qWaitFor([this, n] { return m_requests.size() >= n; }, timeoutMs);
}

QList<QPair<QString, QString>> RecordingPeer::decodeForm(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    // '+' becomes a space before percent decoding, so an encoded plus survives: "a+b%2Bc" gives "a
    // b+c".
    const auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // A part with no '=' becomes a key with an empty value: "flag&x=1" gives ("flag","") and
        // ("x","1").
        if (eq < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

RecordingPeer::~RecordingPeer()
{
    // The sockets belong to the server member, which is destroyed after the hash that tracks
    // them: cut their signals to us before either goes.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

void RecordingPeer::accept()
{
    // Drains every waiting connection, since one signal can stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Each socket gets its own buffer, because a request may arrive over several readyRead
        // signals.
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // On disconnect the buffer is dropped and the socket is deleted later, because the signal
        // comes from the socket itself.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

void RecordingPeer::onReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the head has arrived.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    RecordedRequest request;
    // Lines are split on '\n' and trimmed, so "\r\n" endings leave no trailing '\r'.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // A head ending at offset 120 with Content-Length 10 needs 134 bytes (120 + 4 + 10); until
    // then each call parses the head again.
    if (buffer.size() < headEnd + 4 + contentLength)
        return; // the body is still on its way
    request.body = buffer.mid(headEnd + 4, contentLength);
    if (request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        request.form = decodeForm(request.body);
    // Any bytes past the body are dropped along with the rest of the buffer.
    buffer.clear();

    const qsizetype query = request.target.indexOf('?');
    const QByteArray path = query < 0 ? request.target : request.target.first(query);
    const QByteArray key = request.method + ' ' + path;
    // operator[] makes an empty list for an unseen key, which falls through to the standing
    // fixture or to the 404 default.
    QList<Fixture>& oneOffs = m_oneOffs[key];
    const Fixture fixture = !oneOffs.isEmpty()
                                ? oneOffs.takeFirst()
                                : m_fixtures.value(key, Fixture{404, "not found", "text/plain"});
    m_requests.append(request);
    // Recorded and signalled but never written to, so the connection stays open.
    if (fixture.stuck) {
        emit requestAnswered();
        return;
    }
    if (fixture.held) {
        // The socket is kept as a QPointer, so releaseHeld() can tell when it has been deleted
        // after a disconnect.
        m_held.append({socket, request, fixture});
        emit requestAnswered();
        return;
    }
    answer(socket, request, fixture);
    emit requestAnswered();
}

int RecordingPeer::releaseHeld()
{
    // Takes the whole list out first; requests whose client has gone are dropped, not kept for a
    // later call.
    const QList<Held> held = std::exchange(m_held, {});
    int answered = 0;
    for (const Held& one : held) {
        if (one.socket && one.socket->state() == QAbstractSocket::ConnectedState) {
            answer(one.socket, one.request, one.fixture);
            ++answered;
        }
    }
    return answered;
}

void RecordingPeer::answer(QTcpSocket* socket, const RecordedRequest& request,
                           const Fixture& fixture)
{
    // A 304 needs an etag on the fixture and an exact byte match in If-None-Match.
    const bool notModified =
        !fixture.etag.isEmpty() && request.header("If-None-Match") == fixture.etag;
    const int status = notModified ? 304 : fixture.status;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    if (!fixture.contentType.isEmpty() && !notModified)
        reply += "Content-Type: " + fixture.contentType + "\r\n";
    if (!fixture.etag.isEmpty())
        reply += "ETag: " + fixture.etag + "\r\n";
    const QByteArray body = notModified ? QByteArray() : fixture.body;
    for (const auto& [name, value] : fixture.headers)
        reply += name + ": " + value + "\r\n";
    // -2 sends no Content-Length, so the client reads until the close; -1 sends the body's size (0
    // for a 304); a larger number promises bytes that never come.
    if (fixture.announcedLength != -2) {
        const qint64 length = fixture.announcedLength >= 0 ? fixture.announcedLength : body.size();
        reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    // Each answer closes the connection, so each connection carries one request.
    reply += "Connection: close\r\n\r\n";
    reply += body;
    socket->write(reply);
    socket->disconnectFromHost();
}

QUrl unusedBaseUrl()
{
    // The port is released at close(), so something else may take it before the test uses it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    return url;
}

} // namespace shop::testing
