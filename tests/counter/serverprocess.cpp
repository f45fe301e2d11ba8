/*
 * Runs shop-server as a child process and puts a local HTTP relay in front of it, so a test can
 * stop, pause or kill the server and decide for each request whether it gets through.
 * ServerProcess starts the executable on a database file and reads its port from the line it
 * prints once it listens. ForwardingPeer collects each client connection's bytes until one whole
 * request has come, rewrites its Connection and Host headers, asks the test's rule, then answers
 * itself or relays over a new socket to the server. CounterOnServer ties both to the counter:
 * setUp starts a fresh server for each case, points the relay and the preferences at it and seeds
 * two products, and tearDown resumes the server and lets pending reads end before stopping it.
 */
#include "serverprocess.h"

#include "platform/connectivity.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <csignal>

namespace shop::testing {

bool ServerProcess::start()
{
    // Keeps stderr out of readAllStandardOutput, so the listening line is searched only in the
    // server's own output.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // On the first start m_port is 0. Later starts pass the port read last time, so baseUrl stays
    // the same across a stop and a new start.
    m_process.start(
        QStringLiteral(SHOP_SERVER_EXE),
        {QStringLiteral("--db"), m_database, QStringLiteral("--port"), QString::number(m_port)});
    if (!m_process.waitForStarted(10000))
        return false;
    // It prints one line once it listens: "listening on http://ADDRESS:PORT".
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    // Output is gathered across polls because the listening line may come in several pieces.
    QByteArray out;
    // qWaitFor runs the event loop between polls. It also stops when the process has exited, so a
    // server that dies at start is not waited on for the full 15 s.
    const bool up = QTest::qWaitFor(
        [&] {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        15000);
    // A process that exited, or never printed a port, counts as a failed start even when the wait
    // itself ended in time.
    return up && m_process.state() == QProcess::Running && m_port != 0;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume(); // a paused server would take the request to end only once it runs again
    // terminate asks the process to end. If it has not ended after 10 s, kill() sends SIGKILL.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        kill();
}

void ServerProcess::kill()
{
    // Returns at once for a process already ended, so kill and stop can be called in any order.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    // Waits so the killed process is reaped before the same file or port is used again.
    m_process.waitForFinished(10000);
}

void ServerProcess::pause()
{
    // Signals only a running process, so a process id that is no longer the server's is never
    // stopped or continued.
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void ServerProcess::resume()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

QUrl ServerProcess::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // Uses the last known port, which is 0 before the first successful start.
    url.setPort(m_port);
    return url;
}

namespace {

// The length of a whole HTTP message at the start of buffer (head and Content-Length body),
// or -1 while it is incomplete.
qsizetype messageLength(const QByteArray& buffer)
{
    // The head ends at the first blank line. Without one the message is still incomplete.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    qsizetype length = 0;
    // Every head line is checked. The last Content-Length wins, and with none the body counts as
    // empty, so a bare GET is complete at its head.
    for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // Worked example: a head ending at offset 100 with Content-Length 11 needs 100 + 4 + 11 = 115
    // bytes. A buffer of 110 bytes gives -1.
    const qsizetype total = headEnd + 4 + length;
    return buffer.size() >= total ? total : -1;
}

// The message with its Connection header replaced by "close" and, when `host` is given, its
// Host header by `host` (the server answers only requests addressed to itself).
QByteArray closing(const QByteArray& message, const QByteArray& host = {})
{
    const qsizetype headEnd = message.indexOf("\r\n\r\n");
    QList<QByteArray> lines = message.left(headEnd).split('\n');
    // Drops any Connection line and, when a host is given, any Host line, whatever their case.
    lines.removeIf([&host](const QByteArray& line) {
        const QByteArray lower = line.trimmed().toLower();
        return lower.startsWith("connection:") || (!host.isEmpty() && lower.startsWith("host:"));
    });
    // Splitting on '\n' leaves a trailing '\r' on each line. It is removed so the join with "\r\n"
    // does not double it.
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    lines.append("Connection: close");
    if (!host.isEmpty())
        lines.append("Host: " + host);
    // The body follows the new head unchanged, so the message's Content-Length still matches.
    return lines.join("\r\n") + "\r\n\r\n" + message.mid(headEnd + 4);
}

} // namespace

ForwardingPeer::ForwardingPeer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ForwardingPeer::accept);
}

bool ForwardingPeer::listen()
{
    // Port 0 lets the system choose a free port, which baseUrl reads back from serverPort.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ForwardingPeer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    return url;
}

ForwardingPeer::~ForwardingPeer()
{
    // Upstream sockets are children of the peer, and accepted client sockets are children of
    // m_server. Both are cut off from this object so their last signals never reach lambdas that
    // use the peer's destroyed members.
    QList<QTcpSocket*> sockets = findChildren<QTcpSocket*>();
    sockets << m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets)
        disconnect(socket, nullptr, this, nullptr);
}

void ForwardingPeer::accept()
{
    // One newConnection signal may cover several pending connections, so all of them are drained.
    // Each gets its own empty buffer.
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        m_buffers.insert(client, {});
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onReadable(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_buffers.remove(client);
            // deleteLater, because the socket is still inside its own disconnected signal.
            client->deleteLater();
        });
    }
}

void ForwardingPeer::onReadable(QTcpSocket* client)
{
    QByteArray& buffer = m_buffers[client];
    buffer += client->readAll();
    const qsizetype length = messageLength(buffer);
    // A partial request waits for the next readyRead, which appends to the same buffer.
    if (length < 0)
        return;
    // Host is set to the server's own address, because the server answers only requests addressed
    // to itself. Connection: close keeps one request per connection.
    const QByteArray request =
        closing(buffer.left(length), "127.0.0.1:" + QByteArray::number(m_upstream.port()));
    // Any bytes past this request are dropped with the buffer. The connection carries nothing
    // more.
    buffer.clear();
    // A request line such as "POST /torvane/advente.php HTTP/1.1" splits on spaces into method and
    // path. value() gives an empty array for a missing part.
    const QList<QByteArray> requestLine = request.left(request.indexOf('\r')).split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray path = requestLine.value(1);
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    // The watch runs before the rule, so it also sees requests that are then refused or failed.
    if (m_watch)
        m_watch(method, path, body);
    // With no rule set, every request is forwarded.
    const Fate fate = m_rule ? m_rule(method, path, body) : Fate::Forward;
    if (fate == Fate::Refuse) {
        // abort closes the connection without any answer, which leads Qt's client to send the
        // request again, as the header notes.
        client->abort();
        return;
    }
    if (fate == Fate::Unavailable) {
        // Content-Length 11 is the length of the body "unavailable".
        client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
                      "Content-Length: 11\r\nConnection: close\r\n\r\nunavailable");
        client->disconnectFromHost();
        return;
    }
    if (fate == Fate::Fail) {
        client->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    // A request whose answer is to be lost is still forwarded, so the server performs the write
    // before the answer is dropped.
    forward(client, request, fate == Fate::LoseAnswer);
}

void ForwardingPeer::forward(QTcpSocket* client, const QByteArray& request, bool loseAnswer)
{
    auto* upstream = new QTcpSocket(this);
    // Shared, because each lambda holds its own copy of the pointer and all of them must add to,
    // and read, one buffer.
    auto answer = std::make_shared<QByteArray>();
    // The client may disconnect and be deleted before the server answers. The QPointer then turns
    // null and the answer is dropped.
    QPointer<QTcpSocket> to(client);
    const auto done = [this, upstream, answer, to, loseAnswer] {
        // done can be reached several times for one request: after a whole answer is read, then on
        // disconnected, then on an error. The "done" property lets only the first call act.
        if (upstream->property("done").toBool())
            return;
        upstream->setProperty("done", true);
        upstream->deleteLater();
        if (!to)
            return;
        const qsizetype length = messageLength(*answer);
        // An answer cut short, with the server closed or in error before a whole message, also
        // aborts the client. m_onLost runs only for a loss the rule asked for.
        if (loseAnswer || length < 0) {
            if (loseAnswer && m_onLost)
                m_onLost();
            to->abort();
            return;
        }
        // Only the first whole message is passed on, with Connection: close. Its Host header is
        // left as it was.
        to->write(closing(answer->left(length)));
        to->disconnectFromHost();
    };
    connect(upstream, &QTcpSocket::connected, upstream,
            [upstream, request] { upstream->write(request); });
    connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, answer, done] {
        *answer += upstream->readAll();
        // Finishes as soon as one whole answer has come, without waiting for the server to close.
        if (messageLength(*answer) >= 0)
            done();
    });
    connect(upstream, &QTcpSocket::disconnected, upstream, done);
    connect(upstream, &QTcpSocket::errorOccurred, upstream, done);
    upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstream.port()));
}

bool CounterOnServer::setUp(const QString& folder)
{
    // Each call numbers a new database file, for example shop1.sqlite then shop2.sqlite. Replacing
    // m_server destroys the previous ServerProcess, whose destructor stops it.
    m_server =
        std::make_unique<ServerProcess>(QStringLiteral("%1/shop%2.sqlite").arg(folder).arg(++m_n));
    // The relay is made to listen only once and keeps its port across cases. Only its upstream
    // changes for each new server.
    if (!m_server->start() || (!m_between.isListening() && !m_between.listen()))
        return false;
    m_between.setUpstream(m_server->baseUrl());
    // Clears the rule and the lost-answer hook an earlier case may have left.
    m_between.setRule({});
    m_between.setOnLostAnswer({});
    // The preference file is numbered like the database, so each case starts with new preferences.
    PreferenceStore::useFile(QStringLiteral("%1/p%2.json").arg(folder).arg(m_n));
    PreferenceStore& store = PreferenceStore::instance();
    store.setText(QStringLiteral("langage"), QStringLiteral("Francer"));
    store.setText(QStringLiteral("telephone"), QStringLiteral("0550123456"));
    store.setText(QStringLiteral("user"), QStringLiteral("Amine"));
    Connectivity::setForTests(Connectivity::Kind::Ethernet);
    // Seeding goes straight to the server, not through the relay. counterWithCart later chooses
    // the base the counter uses.
    pointServerAt(m_server->baseUrl());
    // Seeds "111" Stylo and "222" Cahier with the same prices and stock 24. setUp fails at the
    // first post that is not stored.
    for (const auto& [codebar, name] : {std::pair{"111", "Stylo"}, std::pair{"222", "Cahier"}}) {
        const bool added = post(QStringLiteral("addclass.php"),
                                {{QStringLiteral("id"), QStringLiteral("1")},
                                 {QStringLiteral("nomproduit"), QString::fromLatin1(name)},
                                 {QStringLiteral("prixg"), QStringLiteral("150")},
                                 {QStringLiteral("prixt"), QStringLiteral("200")},
                                 {QStringLiteral("priixbini"), QStringLiteral("50")},
                                 {QStringLiteral("codebar"), QString::fromLatin1(codebar)},
                                 {QStringLiteral("stock"), QStringLiteral("24")},
                                 {QStringLiteral("time"), QStringLiteral("Sun, Mar 15, 2026")},
                                 {QStringLiteral("exp"), QStringLiteral("2027-01-31")},
                                 {QStringLiteral("prixt2"), QStringLiteral("190")},
                                 {QStringLiteral("fornuseur"), QStringLiteral("Sarl Atlas")},
                                 {QStringLiteral("numfornuseur"), QStringLiteral("0661000000")},
                                 {QStringLiteral("prixg2"), QStringLiteral("133.5")},
                                 {QStringLiteral("qtac"), QStringLiteral("20")},
                                 {QStringLiteral("priixbini2"), QStringLiteral("66.5")}});
        if (!added)
            return false;
    }
    return true;
}

void letReadsEnd()
{
    // Polls LocalServer's count of reads under way for up to 30 s. A timeout only warns, so the
    // case itself does not fail.
    if (!QTest::qWaitFor([] { return LocalServer::readsUnderWay() == 0; }, 30000))
        qWarning("reads were still on their way after 30 s");
}

void CounterOnServer::tearDown()
{
    m_server->resume(); // a read to a paused server would wait out its whole time
    letReadsEnd();
    m_server->stop();
}

bool CounterOnServer::post(const QString& script, const QList<QPair<QString, QString>>& fields)
{
    // The optional tells "no answer yet" apart from a failed write.
    std::optional<bool> ok;
    // Each post gets a new write key of its own.
    LocalServer::write(script, fields, LocalServer::newWriteKey(), &m_context,
                       [&ok](const WriteResult& result) { ok = result.ok; });
    // False both when no result came within 10 s and when the result was not ok.
    return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
}

std::unique_ptr<enter> CounterOnServer::counterWithCart(const QUrl& base)
{
    // The base given here, the relay's or the server's, is where the counter built next sends its
    // requests.
    pointServerAt(base);
    auto counter = std::make_unique<enter>(QStringLiteral("Amal"));
    QSignalSpy loaded(counter.get(), &enter::salesLoaded);
    // Waits for both products in the catalogue and a first salesLoaded. A timeout only warns, and
    // the counter is returned either way.
    if (!QTest::qWaitFor([&] { return counter->catalogue().size() == 2 && !loaded.isEmpty(); },
                         10000))
        qWarning("the counter did not load");
    QSignalSpy scanned(counter.get(), &enter::scanFinished);
    // Each barcode is typed, then Enter. The spy then waits for two scanFinished signals.
    for (const char* code : {"111", "222"}) {
        QTest::keyClicks(counter->scanField(), QString::fromLatin1(code));
        QTest::keyClick(counter->scanField(), Qt::Key_Return);
    }
    if (!QTest::qWaitFor([&] { return scanned.size() == 2; }, 10000))
        qWarning("the scans did not end");
    return counter;
}

bool CounterOnServer::record(enter& counter, CounterCommand command)
{
    QSignalSpy finished(&counter, &enter::recordingFinished);
    counter.command(command);
    // False when recordingFinished does not come within 15 s.
    return finished.wait(15000);
}

QList<ServerRow> CounterOnServer::storedRows()
{
    std::optional<ReadResult> answer;
    LocalServer::read(QStringLiteral("venteh.php"), &m_context,
                      [&answer](const ReadResult& result) { answer = result; });
    // An empty list comes back both on a timeout and on a failed read. The caller cannot tell
    // these apart from an empty store.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000) || !answer->ok())
        return {};
    return answer->rows;
}

QStringList CounterOnServer::storedSaleLines()
{
    std::optional<ReadResult> answer;
    LocalServer::read(QStringLiteral("venteh.php"), &m_context,
                      [&answer](const ReadResult& result) { answer = result; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000) || !answer->ok())
        return {QStringLiteral("<no answer>")};
    QStringList codebars;
    for (const ServerRow& row : answer->rows)
        codebars << row.value(u"codebar");
    // Sorted, so comparisons do not depend on the server's row order.
    codebars.sort();
    return codebars;
}

} // namespace shop::testing
