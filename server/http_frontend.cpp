#include "http_frontend.h"

#include "machine_names.h"
#include "read_pool.h"
#include "service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// Bytes handed to a socket at a time: an answer is fed as the client takes it, so a large read
// is never copied whole into the socket's own buffer.
constexpr qsizetype kChunk = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 226:
        return "IM Used";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

Response errorAnswer(int status, const QString& message)
{
    return Response::json(
        QJsonDocument(QJsonObject{{u"error"_s, message}}).toJson(QJsonDocument::Compact), status);
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Bytes that never appear in the head of an HTTP request: control characters other than the
// line ends and tabs. A TLS hello, a binary probe or a stray protocol is refused at once.
bool headIsText(QByteArrayView bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\r' && u != '\n' && u != '\t') || u == 0x7f;
    });
}

// A request head, parsed: the request without its body, and how to read and answer it.
struct Head {
    Request request;
    qsizetype bodyLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
    int status = 0; // set when the head is refused
    QString why;
};

Head refuse(int status, const QString& why)
{
    Head h;
    h.status = status;
    h.why = why;
    return h;
}

Head parseHead(QByteArrayView head, qsizetype maxBody)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start <= head.size();) {
        qsizetype end = head.indexOf("\r\n", start);
        if (end < 0)
            end = head.size();
        lines << head.sliced(start, end - start);
        start = end + 2;
    }
    const QList<QByteArray> parts = lines.first().toByteArray().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return refuse(400, u"not an HTTP/1.1 request"_s);
    const QUrl url = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
    if (!url.isValid())
        return refuse(400, u"bad request target"_s);

    Head h;
    h.request.method = parts[0];
    h.request.path = url.path(QUrl::FullyDecoded);
    h.keepAlive = parts[2] == "HTTP/1.1";
    QByteArray length;
    bool hasHost = false;
    bool hasOrigin = false;
    bool hasFetchSite = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon)))
            return refuse(400, u"bad header line"_s);
        const QByteArray name = line.first(colon).toByteArray();
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            // Two lengths that differ make the body's end ambiguous: refuse rather than guess.
            for (const QByteArray& one : value.split(',')) {
                const QByteArray v = one.trimmed();
                if (v.isEmpty() ||
                    !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                    (!length.isEmpty() && v != length))
                    return refuse(400, u"bad or conflicting Content-Length"_s);
                length = v;
            }
        } else if (lower == "transfer-encoding") {
            return refuse(411, u"send the body with a Content-Length"_s);
        } else if (lower == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close"))
                h.keepAlive = false;
        } else if (lower == "expect") {
            if (value.toLower() != "100-continue")
                return refuse(417, u"unsupported expectation"_s);
            h.expectContinue = true;
        } else if (lower == "host") {
            if (hasHost)
                return refuse(400, u"more than one Host"_s);
            // An empty Host names no server at all; letting it through would skip the check
            // below that keeps rebound names out.
            if (value.isEmpty())
                return refuse(400, u"empty Host"_s);
            hasHost = true;
        } else if (lower == "origin" || lower == "sec-fetch-site") {
            // Only one of each is ever checked: a second would pass unchecked behind it.
            if (std::exchange(lower == "origin" ? hasOrigin : hasFetchSite, true))
                return refuse(400, u"more than one %1"_s.arg(QString::fromLatin1(name)));
        }
        h.request.headers.append({name, value});
    }
    if (!hasHost && parts[2] == "HTTP/1.1")
        return refuse(400, u"no Host header"_s);
    if (!length.isEmpty()) {
        bool ok = false;
        h.bodyLength = length.size() <= 18 ? length.toLongLong(&ok) : 0;
        if (!ok || h.bodyLength > maxBody)
            return refuse(413, u"the body is larger than %1 bytes"_s.arg(maxBody));
    }
    return h;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// Whether `host` (a name or address, IPv6 without brackets) and `port` (-1 when not given)
// name this server: the loopback names, one of this machine's own names, or the address the
// connection came in on, with no port or our own.
bool isThisServer(const QString& host, int port, const QTcpSocket& socket,
                  const QSet<QString>& ownNames)
{
    if (port != -1 && port != socket.localPort())
        return false;
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    QString name = host.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    if (!name.isEmpty() && ownNames.contains(name))
        return true;
    const QHostAddress address(host);
    return !address.isNull() &&
           (address.isLoopback() || sameAddress(address, socket.localAddress()));
}

// A Host header ("127.0.0.1:8080", "[::1]", "localhost") that names this server.
bool hostAllowed(const QByteArray& value, const QTcpSocket& socket, const QSet<QString>& ownNames)
{
    QByteArray host = value;
    int port = -1;
    qsizetype colon = host.lastIndexOf(':');
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        colon = close + 1 < host.size() && host[close + 1] == ':' ? close + 1 : -1;
        if (close + 1 < host.size() && colon < 0)
            return false;
        host = value.mid(1, close - 1);
    } else if (colon >= 0) {
        host = value.left(colon);
    }
    if (colon >= 0) {
        bool ok = false;
        port = value.mid(colon + 1).toInt(&ok);
        if (!ok)
            return false;
    }
    return isThisServer(QString::fromLatin1(host), port, socket, ownNames);
}

// An Origin is what a browser adds to a page's cross-site request; the program sends none.
// Only a page served by this very server may post here.
bool originAllowed(const QByteArray& value, const QTcpSocket& socket, const QSet<QString>& ownNames)
{
    // An origin is a scheme, a host and a port, nothing else: a user part
    // ("http://evil.example@127.0.0.1:8080") would otherwise hide the page's real site.
    const QUrl origin = QUrl::fromEncoded(value, QUrl::StrictMode);
    if (!origin.isValid() || origin.scheme() != u"http"_s || !origin.path().isEmpty() ||
        !origin.userInfo().isEmpty() || origin.hasQuery() || origin.hasFragment() ||
        value.contains('@'))
        return false;
    return isThisServer(origin.host(), origin.port(80), socket, ownNames);
}

// A browser tells where a request comes from even when it sends no Origin: only the server's
// own pages ("same-origin") and a typed address ("none") may reach it. Another port of this
// machine is "same-site" to a browser, and is another program.
bool fetchSiteAllowed(const QByteArray& value)
{
    const QByteArray site = value.trimmed().toLower();
    return site == "same-origin" || site == "none";
}

// The writes whose one statement may touch every line of a product or a lot.
bool isBulkWrite(const QString& path)
{
    static const QStringList bulk{u"/torvane/modvente.php"_s, u"/torvane/supproduit.php"_s,
                                  u"/torvane/edit_vente.php"_s};
    return bulk.contains(path);
}

int defaultMaxConnections()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 4096;
    // Leave room for the database, its files and the read workers' connections.
    return std::max(16, int(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 64);
}

} // namespace

// One client connection: reads one request at a time, hands it on, writes its answer as the
// client takes it, then waits for the next.
class Connection : public QObject
{
public:
    enum class State { Reading, Busy, Writing };

    Connection(HttpFrontend& front, QTcpSocket* socket)
        : m_front(front), m_socket(socket), m_cancelled(std::make_shared<std::atomic_bool>(false))
    {
        m_socket->setParent(this);
        // A fixed kernel buffer: one that grows would keep taking bytes from a client that
        // reads nothing, and hide that it has stalled.
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 512 * 1024);
        // Answers go out as soon as they are written: a small answer otherwise waits for the
        // client to acknowledge the previous segment (tens of milliseconds).
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Nothing is read ahead while a request is being answered: a client cannot queue
        // more than this in the server's memory.
        m_socket->setReadBufferSize(64 * 1024);
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, this, [this] {
            if (m_draining)
                return close();
            // What arrived while this thread was busy elsewhere still counts.
            if (m_socket->bytesAvailable() > 0)
                readRequest();
            if (m_state == State::Reading)
                close();
        });
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            if (m_draining)
                return drain();
            readRequest();
        });
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { feed(); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { close(); });
        waitForRequest();
    }

    ~Connection() override { QObject::disconnect(m_socket, nullptr, this, nullptr); }

    State state() const { return m_state; }
    // Waiting for a request of which nothing has come yet: a connection kept for later.
    bool idle() const { return m_state == State::Reading && m_in.isEmpty(); }
    qint64 waitingMs() const { return m_waiting.elapsed(); }
    // Checks, in a row, at which the client had taken nothing more of its answer. Counted by
    // the periodic check rather than by the clock, so that time this thread spent elsewhere is
    // never blamed on the client.
    int stalledChecks() const { return m_stalledChecks; }
    void checkProgress()
    {
        const qint64 left = held();
        m_stalledChecks = left > 0 && left >= m_lastLeft ? m_stalledChecks + 1 : 0;
        m_lastLeft = left;
    }
    const QTcpSocket& socket() const { return *m_socket; }
    std::shared_ptr<std::atomic_bool> cancelled() const { return m_cancelled; }
    // What the client has yet to take of its answer, in our buffers.
    qint64 held() const { return m_out.size() - m_sent + m_socket->bytesToWrite(); }
    // The size of the answer being sent (0 once it is all sent).
    qint64 answerBytes() const { return m_out.size(); }

    void answer(Response response)
    {
        if (m_closed)
            return;
        const bool headOnly = m_method == "HEAD";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (!m_keepAlive)
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_out = headOnly ? QByteArray() : std::move(response.body);
        m_sent = 0;
        m_state = State::Writing;
        m_stalledChecks = 0;
        m_lastLeft = held();
        feed();
        m_front.enforceUnsentLimit();
    }

    // Closes at once, dropping whatever was not sent.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_cancelled->store(true);
        m_deadline.stop();
        m_out.clear();
        m_socket->abort();
        m_front.finished(this);
    }

private:
    void waitForRequest()
    {
        m_state = State::Reading;
        m_waiting.start();
        m_deadline.start(m_front.m_limits.requestTimeoutMs);
        if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { readRequest(); });
    }

    // A refusal that ends the connection: the rest of what the client sent cannot be trusted
    // to start a new request.
    void refuse(int status, const QString& why)
    {
        m_keepAlive = false;
        m_refused = true;
        m_deadline.stop();
        answer(errorAnswer(status, why));
    }

    void readRequest()
    {
        if (m_closed || m_state != State::Reading)
            return;
        m_in += m_socket->readAll();
        if (m_headEnd < 0) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            const QByteArrayView head = QByteArrayView(m_in).first(end < 0 ? m_in.size() : end);
            if (!headIsText(head) || (!head.isEmpty() && !isTokenChar(head.front())))
                return refuse(400, u"not an HTTP request"_s);
            if (end < 0) {
                if (m_in.size() > m_front.m_limits.maxHeaderBytes)
                    refuse(431, u"the request head is too large"_s);
                return;
            }
            if (end > m_front.m_limits.maxHeaderBytes)
                return refuse(431, u"the request head is too large"_s);
            m_head = parseHead(head, m_front.m_limits.maxBodyBytes);
            if (m_head.status != 0)
                return refuse(m_head.status, m_head.why);
            m_headEnd = end + 4;
            m_method = m_head.request.method;
            m_keepAlive = m_head.keepAlive;
            if (m_head.expectContinue && m_in.size() - m_headEnd < m_head.bodyLength)
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (m_in.size() - m_headEnd < m_head.bodyLength)
            return;
        Request request = std::move(m_head.request);
        request.body = m_in.mid(m_headEnd, m_head.bodyLength);
        m_in.remove(0, m_headEnd + m_head.bodyLength);
        m_headEnd = -1;
        m_deadline.stop();
        m_state = State::Busy;

        // A client that went away while its request was arriving gets no answer built.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return close();
        const QByteArray host = request.header("host");
        const QByteArray origin = request.header("origin");
        if (!host.isEmpty() && !hostAllowed(host, *m_socket, m_front.m_ownNames))
            return answer(errorAnswer(403, u"this server answers only requests addressed to it"_s));
        if (!origin.isEmpty() && !originAllowed(origin, *m_socket, m_front.m_ownNames))
            return answer(errorAnswer(403, u"requests from other sites are refused"_s));
        const QByteArray site = request.header("sec-fetch-site");
        if (!site.isEmpty() && !fetchSiteAllowed(site))
            return answer(errorAnswer(403, u"requests from other sites are refused"_s));
        m_front.handle(this, std::move(request));
    }

    // Hands the socket the next part of the answer once it has sent the previous one.
    void feed()
    {
        if (m_state != State::Writing || m_closed)
            return;
        while (m_sent < m_out.size() && m_socket->bytesToWrite() < kChunk) {
            const qsizetype n = std::min(kChunk, m_out.size() - m_sent);
            m_socket->write(m_out.constData() + m_sent, n);
            m_sent += n;
        }
        if (m_front.readsHeldBack())
            m_front.resumeReads();
        if (m_sent < m_out.size() || m_socket->bytesToWrite() > 0)
            return;
        m_out.clear();
        if (m_refused)
            return lingerAfterRefusal();
        if (!m_keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        waitForRequest();
    }

    // A client still sending what was refused (a body too large, say) would have the refusal
    // reset away if the socket closed on bytes it never read: the kernel answers unread bytes
    // with a reset, and the client's stack drops the answer it had not read yet. So the
    // answer is followed by the end of our side only, and what the client still sends is read
    // and dropped until it closes its side, or for a few seconds at most.
    void lingerAfterRefusal()
    {
        if (m_draining)
            return;
        m_draining = true;
        m_in.clear();
        if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0)
            return close();
        m_deadline.start(m_front.m_limits.requestTimeoutMs);
        drain();
    }

    void drain()
    {
        while (m_socket->bytesAvailable() > 0)
            m_socket->skip(m_socket->bytesAvailable());
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            close();
    }

    HttpFrontend& m_front;
    QTcpSocket* m_socket;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    State m_state = State::Reading;
    QTimer m_deadline;
    QElapsedTimer m_waiting;
    int m_stalledChecks = 0;
    qint64 m_lastLeft = 0;
    QByteArray m_in;
    qsizetype m_headEnd = -1;
    Head m_head;
    QByteArray m_method;
    bool m_keepAlive = true;
    bool m_refused = false;  // the request was refused: the connection ends after the answer
    bool m_draining = false; // the refusal is sent: what still comes is dropped
    QByteArray m_out;
    qsizetype m_sent = 0;
    bool m_closed = false;
};

HttpFrontend::HttpFrontend(Service& service, QObject* parent)
    : HttpFrontend(service, Limits{}, parent)
{
}

HttpFrontend::HttpFrontend(Service& service, const Limits& limits, QObject* parent)
    : QObject(parent), m_service(service), m_limits(limits),
      m_server(std::make_unique<QTcpServer>()), m_ownNames(machineNames())
{
    if (m_limits.maxConnections <= 0)
        m_limits.maxConnections = defaultMaxConnections();
    if (m_limits.largeAnswerBytes <= 0)
        m_limits.largeAnswerBytes = std::max<qint64>(1, m_limits.maxUnsentBytes / 8);
    if (m_limits.smallUnsentBytes <= 0)
        m_limits.smallUnsentBytes = std::max<qint64>(1, m_limits.maxUnsentBytes / 4);
    m_server->setListenBacklogSize(1024);
    m_server->setMaxPendingConnections(1024);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
                     [this] { acceptPending(); });
    // A client stops reading without any new answer coming: look again now and then.
    m_stallCheck.setInterval(std::clamp(m_limits.stallMs / 2, 100, 1000));
    QObject::connect(&m_stallCheck, &QTimer::timeout, this, [this] {
        for (Connection* c : std::as_const(m_connections))
            c->checkProgress();
        enforceUnsentLimit();
        if (readsHeldBack())
            resumeReads();
    });
    m_stallCheck.start();
    // Out of file descriptors: make room and take connections again shortly, rather than stop
    // accepting for good.
    QObject::connect(m_server.get(), &QTcpServer::acceptError, this, [this] {
        closeIdlest();
        QTimer::singleShot(100, m_server.get(),
                           [server = m_server.get()] { server->resumeAccepting(); });
    });
}

HttpFrontend::~HttpFrontend()
{
    m_server->close();
    for (Connection* c : std::as_const(m_connections))
        c->cancelled()->store(true);
    m_readers.reset();    // waits for the workers; their late answers are dropped
    m_bulkWriter.reset(); // a bulk write under way ends (committed) before its worker
    const QList<Connection*> open = std::exchange(m_connections, {});
    qDeleteAll(open);
}

void HttpFrontend::setReaders(int threads, ReaderFactory factory)
{
    m_readers =
        threads > 0 && factory ? std::make_unique<ReadPool>(threads, std::move(factory)) : nullptr;
    m_largeHeldBack = m_smallHeldBack = false;
    if (m_readers)
        m_readers->setMayStart(
            [this](const Request& request, int free) { return mayStartRead(request, free); });
}

void HttpFrontend::setBulkWriter(ReaderFactory factory)
{
    m_bulkWriter = factory ? std::make_unique<ReadPool>(1, std::move(factory)) : nullptr;
}

bool HttpFrontend::mayStartRead(const Request& request, int free)
{
    if (m_readsHeld)
        return false;
    const bool large = request.header("If-None-Match").isEmpty() &&
                       m_answerBytes.value(request.path) >= m_limits.largeAnswerBytes;
    if (!large) {
        if (unsent().small > m_limits.smallUnsentBytes) {
            m_smallHeldBack = true;
            return false;
        }
        return true;
    }
    // The last free worker is kept for small reads, so that a quick read never waits for a
    // long one to end.
    if (free < 2 && m_readers->workers() > 1)
        return false;
    if (unsent().total() > m_limits.maxUnsentBytes) {
        m_largeHeldBack = true;
        return false;
    }
    return true;
}

void HttpFrontend::holdReads(bool held)
{
    m_readsHeld = held;
    if (!held && m_readers)
        m_readers->resume();
}

bool HttpFrontend::readsRunning() const
{
    return m_readers && m_readers->running();
}

int HttpFrontend::answersUnderWay() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const Connection* c) {
        return c->state() == Connection::State::Writing;
    }));
}

void HttpFrontend::readAhead(const QString& path)
{
    if (!m_readers)
        return;
    Request request;
    request.method = "GET";
    request.path = path;
    m_readers->readAhead(std::move(request));
}

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port)
{
    return m_server->listen(address, port) ? m_server->serverPort() : 0;
}

void HttpFrontend::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections && !closeIdlest()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new Connection(*this, socket));
    }
}

bool HttpFrontend::closeIdlest()
{
    Connection* idlest = nullptr;
    for (Connection* c : std::as_const(m_connections)) {
        if (c->state() != Connection::State::Reading)
            continue;
        // A connection that has sent nothing goes before one that is part way through a request.
        if (!idlest || (c->idle() && !idlest->idle()) ||
            (c->idle() == idlest->idle() && c->waitingMs() > idlest->waitingMs()))
            idlest = c;
    }
    if (idlest)
        idlest->close();
    return idlest != nullptr;
}

void HttpFrontend::pause()
{
    m_paused = true;
}

void HttpFrontend::resume()
{
    m_paused = false;
    const auto held = std::exchange(m_held, {});
    for (const auto& [connection, request] : held) {
        if (connection)
            handle(connection, request);
    }
}

bool HttpFrontend::readsIdle() const
{
    return (!m_readers || m_readers->idle()) && (!m_bulkWriter || m_bulkWriter->idle());
}

void HttpFrontend::handle(Connection* connection, Request request)
{
    if (m_paused) {
        m_held.append({QPointer<Connection>(connection), std::move(request)});
        return;
    }
    ++m_handled;
    emit handed();
    const bool wholeListRead = request.method == "GET" && request.path.startsWith(u"/torvane/"_s);
    if (m_bulkWriter && request.method == "POST" && isBulkWrite(request.path)) {
        QPointer<Connection> target(connection);
        m_bulkWriter->submit(std::move(request), connection->cancelled(),
                             [target](Response response) {
                                 if (target)
                                     target->answer(std::move(response));
                             });
        return;
    }
    if (m_readers && wholeListRead) {
        QPointer<Connection> target(connection);
        const QString path = request.path;
        m_readers->submit(std::move(request), connection->cancelled(),
                          [this, target, path](Response response) {
                              if (response.status == 200) {
                                  qint64& largest = m_answerBytes[path];
                                  largest = std::max(largest, qint64(response.body.size()));
                              }
                              if (target)
                                  target->answer(std::move(response));
                          });
        return;
    }
    connection->answer(m_service.handle(request));
}

void HttpFrontend::finished(Connection* connection)
{
    m_connections.removeOne(connection);
    connection->deleteLater();
    if (readsHeldBack())
        resumeReads();
}

HttpFrontend::Unsent HttpFrontend::unsent() const
{
    Unsent unsent;
    for (const Connection* c : m_connections)
        (c->answerBytes() >= m_limits.largeAnswerBytes ? unsent.large : unsent.small) += c->held();
    return unsent;
}

void HttpFrontend::resumeReads()
{
    if (!m_readers)
        return;
    // Each kind of read may start again once its own count is below its bound; those still
    // held are marked again as the line is gone through.
    const Unsent now = unsent();
    const bool large = m_largeHeldBack && now.total() <= m_limits.maxUnsentBytes;
    const bool small = m_smallHeldBack && now.small <= m_limits.smallUnsentBytes;
    if (!large && !small)
        return;
    if (large)
        m_largeHeldBack = false;
    if (small)
        m_smallHeldBack = false;
    m_readers->resume();
}

void HttpFrontend::enforceUnsentLimit()
{
    qint64 total = 0;
    QList<Connection*> holding;
    for (Connection* c : std::as_const(m_connections)) {
        if (const qint64 held = c->held(); held > 0) {
            total += held;
            holding << c;
        }
    }
    if (total <= m_limits.maxUnsentBytes)
        return;
    std::sort(holding.begin(), holding.end(),
              [](Connection* a, Connection* b) { return a->stalledChecks() > b->stalledChecks(); });
    const int stalled = std::max(2, m_limits.stallMs / int(m_stallCheck.interval()));
    for (Connection* c : std::as_const(holding)) {
        if (total <= m_limits.maxUnsentBytes || c->stalledChecks() < stalled)
            break;
        total -= c->held();
        c->close();
    }
}

} // namespace shop::server
