// The HTTP front: who may talk to the server (Host, Origin), what it refuses on the wire, how
// it keeps idle, stuck and non-reading clients from locking the shop out, and that long reads
// run beside the writes.
#include "log_folder.h"
#include "machine_names.h"
#include "read_cache.h"
#include "row_sql.h"
#include "server_fixture.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProcess>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

using namespace Qt::StringLiterals;
using namespace shop::server;

using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

// A client that sends exactly the bytes it is given, for what a well-behaved client never sends.
class RawClient
{
public:
    // Attaches the readyRead handler before connecting, so every byte the server sends is gathered
    // in m_in until status() takes it off. connectToHost returns at once; the connection completes
    // in the event loop that qWaitFor spins.
    explicit RawClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_in += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    QTcpSocket& socket() { return m_socket; }

    // The status of the next whole answer (head and Content-Length body), or 0 when none came.
    int status(int timeoutMs = 3000)
    {
        // Stays 0 when no whole answer arrives in time, or when the socket closes before a full
        // head has come.
        int status = 0;
        (void)QTest::qWaitFor(
            [&] {
                // Until the blank line that ends the head has arrived, the wait ends early only if
                // the server has closed the connection.
                const qsizetype end = m_in.indexOf("\r\n\r\n");
                if (end < 0)
                    return m_socket.state() == QAbstractSocket::UnconnectedState;
                // The head is lowercased so the header name matches in any case. 15 is the length
                // of "content-length:". For "Content-Length: 17\r\n" the slice is " 17", which
                // trims to 17.
                const QByteArray head = m_in.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qsizetype length = at < 0
                                             ? 0
                                             : head.mid(at + 15, head.indexOf('\r', at) - at - 15)
                                                   .trimmed()
                                                   .toLongLong();
                // Waits for the whole body as well, so that a pipelined next answer is not
                // mistaken for the tail of this one.
                if (m_in.size() < end + 4 + length)
                    return false;
                // The answer is assumed to start at the front of m_in: in "HTTP/1.1 200 OK" the
                // code is at offsets 9 to 11.
                status = m_in.mid(9, 3).toInt();
                // Drops this answer's head and body, so the next call reads the next answer on the
                // same connection.
                m_in.remove(0, end + 4 + length);
                return true;
            },
            timeoutMs);
        return status;
    }
    // True once the socket is unconnected, whether the server closed it or reset it. Gives up
    // after ms.
    bool closedWithin(int ms)
    {
        return QTest::qWaitFor(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

private:
    // Owned by the client and driven by the test thread's event loop, the same loop that runs the
    // server.
    QTcpSocket m_socket;
    // Bytes received but not yet consumed by status().
    QByteArray m_in;
};

// The caller's headers must each end in CRLF. The added CRLF is the blank line that ends the head.
QByteArray getUsers(const QByteArray& extraHeaders)
{
    return "GET /torvane/user.php HTTP/1.1\r\n" + extraHeaders + "\r\n";
}

// A plain socket on 127.0.0.1:port, not driven by any event loop: it reads only if told to.
int plainSocket(quint16 port, bool blocking)
{
    // A raw descriptor, so its bytes are read only when the test calls recv. This lets a test hold
    // a connection that never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // The small receive buffer is set before connect, so little of an answer fits on the client's
    // side and the rest stays queued on the server.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Non-blocking, connect returns at once and completes in the background. This is how thousands
    // of idle sockets are opened without waiting on each one.
    if (!blocking)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // The caller owns the descriptor and must close it.
    return fd;
}

// Reads what has arrived; true once the server has closed or reset the connection.
bool drainedToEnd(int fd)
{
    // MSG_DONTWAIT keeps each recv from blocking, even on a blocking socket. Data that arrives is
    // discarded.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means an orderly close. Any error other than "would block" (such as a reset) also
        // counts as the end.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        // Nothing more for now and the connection still open.
        if (n < 0)
            return false;
    }
}

} // namespace

// Each test gets a freshly started in-process server through f: init starts it and cleanup stops
// it. A test that needs other limits or another database stops f, changes them, and starts it
// again.
class Front : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // Carries the server's real port, so the Host check passes and the test reaches what it is
    // meant to probe.
    QByteArray hostHeader() const
    {
        return "Host: 127.0.0.1:" + QByteArray::number(f.port()) + "\r\n";
    }

private slots:
    // Unlike a skip, a non-empty reason from prepareBackend fails the whole case.
    void initTestCase() { QVERIFY(f.prepareBackend().isEmpty()); }
    void init()
    {
        // Limits go back to the defaults before every start, so a tightened timeout or cap from
        // one test does not reach the next.
        f.setLimits({});
        f.start();
    }
    void cleanup() { f.stop(); }

    // A web page open on the shop PC can make the browser send requests here, but never
    // without its Origin, and a rebound domain name never without its Host.
    void onlyRequestsAddressedToThisServer_data()
    {
        // PORT in a row is replaced by the server's port at run time, because the port is only
        // known once the server has started.
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("the program") << "Host: 127.0.0.1:PORT\r\n"_ba << 200;
        QTest::newRow("localhost") << "Host: localhost\r\n"_ba << 200;
        QTest::newRow("localhost with port") << "Host: LocalHost:PORT\r\n"_ba << 200;
        QTest::newRow("IPv6 loopback") << "Host: [::1]:PORT\r\n"_ba << 200;
        // Empty headers make the test send an HTTP/1.0 request line, which may lack Host. The same
        // request as HTTP/1.1 is refused in refusedOnTheWire.
        QTest::newRow("HTTP/1.0 without Host") << ""_ba << 200;
        QTest::newRow("own page") << "Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:PORT\r\n"_ba
                                  << 200;
        QTest::newRow("this machine's name")
            << "Host: " + QHostInfo::localHostName().toUtf8() + ":PORT\r\n"
            << 200;
        QTest::newRow("this machine's name, upper case, no port")
            << "Host: " + QHostInfo::localHostName().toUpper().toUtf8() + "\r\n"
            << 200;
        // A Host naming any other domain is refused even though the socket reached the loopback
        // address.
        QTest::newRow("rebound name") << "Host: shop.attacker.example:PORT\r\n"_ba << 403;
        // The loopback address is not enough: the port in Host must be this server's own.
        QTest::newRow("another port") << "Host: 127.0.0.1:1\r\n"_ba << 403;
        QTest::newRow("other address") << "Host: 192.0.2.7\r\n"_ba << 403;
        QTest::newRow("foreign page")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://evil.example\r\n"_ba << 403;
        // The literal Origin "null" is refused like any foreign origin.
        QTest::newRow("sandboxed page") << "Host: 127.0.0.1:PORT\r\nOrigin: null\r\n"_ba << 403;
        QTest::newRow("page on another port")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:8443\r\n"_ba << 403;
        QTest::newRow("foreign page in a user part")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://evil.example@127.0.0.1:PORT\r\n"_ba << 403;
        // Without Origin, Sec-Fetch-Site decides: same-origin and none are let through, same-site
        // and cross-site are refused.
        QTest::newRow("own page, fetch metadata")
            << "Host: 127.0.0.1:PORT\r\nSec-Fetch-Site: same-origin\r\n"_ba << 200;
        QTest::newRow("typed address")
            << "Host: 127.0.0.1:PORT\r\nSec-Fetch-Site: none\r\n"_ba << 200;
        QTest::newRow("cross-site without Origin")
            << "Host: 127.0.0.1:PORT\r\nSec-Fetch-Site: cross-site\r\n"_ba << 403;
        QTest::newRow("another port's page without Origin")
            << "Host: 127.0.0.1:PORT\r\nSec-Fetch-Site: same-site\r\n"_ba << 403;
        // Only one of each is looked at: a second must not slip past behind it.
        QTest::newRow("own page, then a foreign one")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:PORT\r\n"
               "origin: http://evil.example\r\n"_ba
            << 400;
        QTest::newRow("foreign page, then own")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://evil.example\r\n"
               "Origin: http://127.0.0.1:PORT\r\n"_ba
            << 400;
        QTest::newRow("own page twice")
            << "Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:PORT\r\n"
               "Origin: http://127.0.0.1:PORT\r\n"_ba
            << 400;
        QTest::newRow("same-origin, then cross-site")
            << "Host: 127.0.0.1:PORT\r\nSec-Fetch-Site: same-origin\r\n"
               "SEC-FETCH-SITE: cross-site\r\n"_ba
            << 400;
    }
    // The same RawClient path serves every row, so the server sees the headers exactly as written,
    // repeats included.
    void onlyRequestsAddressedToThisServer()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        headers.replace("PORT", QByteArray::number(f.port()));
        RawClient client(f.port());
        // HTTP/1.0 only for the row without headers, since HTTP/1.1 requires a Host.
        const QByteArray version = headers.isEmpty() ? "HTTP/1.0" : "HTTP/1.1";
        client.send("GET /torvane/user.php " + version + "\r\n" + headers + "\r\n");
        QCOMPARE(client.status(), status);
    }

    // Names the hosts file gives to this machine's addresses are its own; others are not.
    void machineNamesFromTheHostsFile()
    {
        // A throwaway hosts file gives machineNames a known input: loopback lines, a comment, a
        // trailing comment and a line for another machine.
        QTemporaryDir dir;
        QFile hosts(dir.filePath(u"hosts"_s));
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        hosts.write("# static table\n127.0.0.1\tlocalhost\n127.0.1.1 ShopPC.example.lan shoppc "
                    "# the PC\n::1 ip6-localhost ip6-loopback\n192.0.2.7 printer.example.lan\n");
        hosts.close();
        // Names come back lowercased: "ShopPC.example.lan" must be found as "shoppc.example.lan".
        // The local host name counts even though it is not in this file.
        const QSet<QString> names = shop::server::machineNames(hosts.fileName());
        for (const QString& own : {u"shoppc.example.lan"_s, u"shoppc"_s, u"ip6-localhost"_s,
                                   QHostInfo::localHostName().toLower()})
            QVERIFY2(names.contains(own), qPrintable(own));
        QVERIFY(!names.contains(u"printer.example.lan"_s));
        QVERIFY(!names.contains(u"#"_s));
    }

    // A list of pairs rather than a map, so the same header can appear twice in one row.
    void foreignPagePostDeletesNothing_data()
    {
        QTest::addColumn<Headers>("headers");
        using H = Headers;
        QTest::newRow("Origin") << H{{"Origin", "http://evil.example"}};
        QTest::newRow("Origin with our address as its user part")
            << H{{"Origin", "http://evil.example@127.0.0.1:PORT"}};
        QTest::newRow("cross-site, no Origin") << H{{"Sec-Fetch-Site", "cross-site"}};
        QTest::newRow("own Origin, then a foreign one")
            << H{{"Origin", "http://127.0.0.1:PORT"}, {"Origin", "http://evil.example"}};
        QTest::newRow("same-origin, then cross-site")
            << H{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Site", "cross-site"}};
    }
    // A cross-site POST to the delete endpoint must leave the user row in place. This proves the
    // check runs before the handler, not only that a status is returned.
    void foreignPagePostDeletesNothing()
    {
        QFETCH(Headers, headers);
        QByteArray extra;
        for (auto& header : headers) {
            header.second.replace("PORT", QByteArray::number(f.port()));
            extra += header.first + ": " + header.second + "\r\n";
        }
        // Creates the single user whose id the forged delete then names.
        f.write(u"utulisateur.php"_s, {{u"nom"_s, u"B"_s},
                                       {u"prenom"_s, u"S"_s},
                                       {u"date"_s, u""_s},
                                       {u"card"_s, u"0550"_s},
                                       {u"mot_de_pass"_s, u"h"_s}});
        const QString id = f.rows(u"user.php"_s).first()[u"id_user"_s].toString();
        // Sent as written: a client library would merge or replace repeated headers.
        const QByteArray body = "id_user=" + id.toLatin1();
        RawClient client(f.port());
        client.send("POST /torvane/supuser.php HTTP/1.1\r\n" + hostHeader() +
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
        const int status = client.status();
        // Rows with a repeated header get 400, the others 403. Either status is accepted; what
        // matters is the row count after.
        QVERIFY2(status == 403 || status == 400, qPrintable(QString::number(status)));
        QCOMPARE(f.rows(u"user.php"_s).size(), 1);
    }

    // Refused with the status and the connection closed: what follows cannot be trusted to be
    // the start of a request.
    void refusedOnTheWire_data()
    {
        // Every row must be answered with its status and then closed. The last check proves that
        // none of the POST bodies created a client.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("TLS hello") << "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"_ba << 400;
        QTest::newRow("not HTTP") << "hello there\r\n\r\n"_ba << 400;
        QTest::newRow("HTTP/2 preface") << "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"_ba << 400;
        // Two Content-Length headers, or one that lists two values, leave the body length in
        // doubt, so both are refused.
        QTest::newRow("two lengths")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n"
               "Content-Length: 50\r\n\r\nnom=a"_ba
            << 400;
        QTest::newRow("two lengths in one")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5, 6\r\n"
               "\r\nnom=a"_ba
            << 400;
        // Chunked bodies are not read and get 411. The chunk data is therefore never taken for a
        // request.
        QTest::newRow("chunked")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: "
               "chunked\r\n\r\n5\r\nnom=a\r\n0\r\n\r\n"_ba
            << 411;
        // A declared length of 1048577, one byte past 1 MiB, is refused from the head alone.
        QTest::newRow("body over the limit")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
               "1048577\r\n\r\n"_ba
            << 413;
        // The head never ends, yet 431 comes back. The size limit is therefore applied while the
        // head is still arriving.
        QTest::newRow("head over the limit")
            << "GET /torvane/user.php HTTP/1.1\r\nHost: localhost\r\nX: " + QByteArray(20000, 'a')
            << 431;
        QTest::newRow("HTTP/1.1 without Host")
            << "GET /torvane/user.php HTTP/1.1\r\n\r\n"_ba << 400;
        QTest::newRow("empty Host")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: \r\nContent-Length: 17\r\n\r\n"
               "nom=A&telephone=1"_ba
            << 400;
    }
    // After the status the connection must close within a second.
    void refusedOnTheWire()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        RawClient client(f.port());
        client.send(bytes);
        QCOMPARE(client.status(), status);
        QVERIFY(client.closedWithin(1000));
        QCOMPARE(f.rows(u"client.php"_s).size(), 0);
    }

    // A client that sends its whole request before it reads, as most do, gets the 413 of a body
    // too large, not a reset that loses it: the server reads and drops the rest of the body.
    void oversizedBodySentWholeGets413_data()
    {
        // Just over the 1 MiB limit, and eight times over it. Each is sent whole before the client
        // reads anything.
        QTest::addColumn<qsizetype>("bodyBytes");
        QTest::newRow("just over") << qsizetype(1024 * 1024 + 1);
        QTest::newRow("eight times over") << qsizetype(8 * 1024 * 1024);
    }
    void oversizedBodySentWholeGets413()
    {
        QFETCH(qsizetype, bodyBytes);
        // Five rounds per size, so a single lucky timing cannot pass.
        for (int round = 0; round < 5; ++round) {
            const QByteArray request = "POST /torvane/addclient.php HTTP/1.1\r\n" + hostHeader() +
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: " +
                                       QByteArray::number(bodyBytes) + "\r\n\r\n" +
                                       QByteArray(bodyBytes, 'a');
            std::atomic_bool done = false;
            QByteArray answer;
            int sendError = 0, recvError = 0;
            // The client runs on its own thread with a blocking socket. The test thread must keep
            // running the event loop that serves the server, which a blocking send of megabytes on
            // it would stall.
            QThread* client = QThread::create([&] {
                const int fd = plainSocket(f.port(), true);
                for (qsizetype sent = 0; sent < request.size();) {
                    // MSG_NOSIGNAL makes a closed connection show as EPIPE in sendError instead of
                    // a SIGPIPE that would end the test process.
                    const ssize_t n = ::send(fd, request.constData() + sent,
                                             size_t(request.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0) {
                        sendError = errno;
                        break;
                    }
                    sent += n;
                }
                char buffer[4096];
                for (;;) {
                    // Reads until the server closes the connection. ECONNRESET here would mean the
                    // server reset instead of draining the body.
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n < 0)
                        recvError = errno;
                    if (n <= 0)
                        break;
                    answer.append(buffer, n);
                }
                ::close(fd);
                // Atomic because it is set on the client thread and polled on the test thread.
                done = true;
            });
            client->start();
            QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
            client->wait();
            delete client;
            // Both errors zero means the whole body was taken and the connection then closed in
            // order, with the 413 at the front of what came back.
            QCOMPARE(sendError, 0);
            QCOMPARE(recvError, 0);
            QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(40).constData());
        }
        // No round may have created a client, even with the body sent in full.
        QCOMPARE(f.rows(u"client.php"_s).size(), 0);
    }

    // Three requests in one write: a POST, a GET, then a POST. The three answers must come back in
    // that order on the same connection.
    void keepAliveServesRequestsInOrder()
    {
        RawClient client(f.port());
        // Content-Length 17 is exactly the length of "nom=A&telephone=1".
        const QByteArray post = "POST /torvane/addclient.php HTTP/1.1\r\n" + hostHeader() +
                                "Content-Length: 17\r\n\r\nnom=A&telephone=1";
        client.send(post + getUsers(hostHeader()) + post);
        QCOMPARE(client.status(), 200);
        QCOMPARE(client.status(), 200);
        QCOMPARE(client.status(), 200);
        // Two client rows, one per POST, and the connection is still open after the third answer.
        QCOMPARE(f.rows(u"client.php"_s).size(), 2);
        QCOMPARE(client.socket().state(), QAbstractSocket::ConnectedState);
    }

    // A connection must bring its whole request within the deadline, or it is closed: a
    // client that opens and waits, or trickles a request, holds nothing for long.
    void unfinishedRequestsAreClosed_data()
    {
        // From nothing at all to a complete request that is answered and then left idle: every
        // case must be closed by the deadline.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing sent") << QByteArray();
        QTest::newRow("half a head") << "GET /torvane/user.php HTTP/1.1\r\nHo"_ba;
        // Declares 40 bytes of body but sends only the 5 of "nom=a".
        QTest::newRow("half a body")
            << "POST /torvane/addclient.php HTTP/1.1\r\nHost: localhost\r\nContent-Length: 40\r\n"
               "\r\nnom=a"_ba;
        QTest::newRow("idle after an answer") << getUsers("Host: localhost\r\n");
    }
    void unfinishedRequestsAreClosed()
    {
        QFETCH(QByteArray, bytes);
        // Restarts the server with a 300 ms deadline, so each case ends in well under the 2 s
        // wait.
        f.stop();
        f.setLimits({.requestTimeoutMs = 300});
        f.start();
        RawClient client(f.port());
        // The connection is counted as accepted before bytes are sent, so the wait below runs from
        // a known point.
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().connectionCount() == 1; }, 1000));
        client.send(bytes);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(client.closedWithin(2000));
        // At least 150 ms must pass before the close, about half the deadline, which leaves room
        // for timer slack. The connection must not be shut the moment the bytes arrive.
        QVERIFY2(waited.elapsed() >= 150, qPrintable(QString::number(waited.elapsed())));
        // The server side must also release the connection, not just the client side see it
        // closed.
        QTRY_COMPARE(f.frontend().connectionCount(), 0);
    }

    // Many clients that connect and send nothing must not lock out the program.
    void idleSocketsDoNotLockOutANewClient_data()
    {
        QTest::addColumn<int>("sockets");
        QTest::addColumn<int>("maxConnections");
        // maxConnections 0 means no cap, so the server must accept all 2,000. With a cap of 100,
        // 300 sockets try to connect.
        QTest::newRow("2,000 idle") << 2000 << 0;
        QTest::newRow("past the connection cap") << 300 << 100;
    }
    void idleSocketsDoNotLockOutANewClient()
    {
        QFETCH(int, sockets);
        QFETCH(int, maxConnections);
        // Each idle socket costs two descriptors here: the client's and the server's.
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < rlim_t(2 * sockets + 200)) {
            // Keeps 200 descriptors spare. For example, a limit of 1024 gives (1024 - 200) / 2 =
            // 412 sockets.
            sockets = int(files.rlim_cur - 200) / 2;
            qInfo("open-file limit %lu: %d idle sockets", ulong(files.rlim_cur), sockets);
        }
        f.stop();
        f.setLimits({.maxConnections = maxConnections});
        f.start();
        QList<int> idle;
        for (int i = 0; i < sockets; ++i)
            idle << plainSocket(f.port(), false);
        // With a cap, only the cap's number of connections can be counted, so that is the most the
        // wait can expect.
        const int expected = maxConnections > 0 ? maxConnections : sockets;
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().connectionCount() >= expected; }, 10000));
        QElapsedTimer served;
        served.start();
        // Goes through the fixture's client as a normal program would. It must get its 200 within
        // a second, whether the idle sockets are under the cap or past it.
        const auto r = f.get(u"/torvane/user.php"_s);
        const qint64 ms = served.elapsed();
        // The sockets are closed before the checks, because a failing QCOMPARE returns from the
        // function and would leave them open.
        for (int fd : idle)
            ::close(fd);
        QCOMPARE(r.status, 200);
        QVERIFY2(ms < 1000, qPrintable(u"served after %1 ms"_s.arg(ms)));
    }

    // Clients that ask for a large read and never take it: the answers they pin are capped,
    // those that have taken nothing for a while are dropped, and readers are still served.
    void nonReadingClientsAreDropped()
    {
        f.stop();
        // One answer of 8.8 MB, not two; a client that takes nothing for a second is gone.
        f.setLimits({.maxUnsentBytes = 12 << 20, .stallMs = 1000});
        f.start();
        {
            // Inserted straight into the database in one transaction, rather than by 20,000 HTTP
            // writes, to keep setup fast.
            Transaction tx(f.db());
            for (int i = 0; i < 20000; ++i)
                insertRow(f.db(), u"sale_lines"_s,
                          {{u"id"_s, u"1"_s},
                           {u"nomproduit"_s, u"Huile d'olive extra 1L"_s},
                           {u"prixg"_s, u"150"_s},
                           {u"prixt"_s, u"200"_s},
                           {u"prixbene"_s, u"50"_s},
                           {u"prixbene2"_s, u"0"_s},
                           {u"prixg2"_s, u"0"_s},
                           {u"codebar"_s, u"6130000000017"_s},
                           {u"time"_s, u"Sun, Mar 15, 2026"_s},
                           {u"unm"_s, u"0"_s},
                           {u"user"_s, u"B"_s},
                           {u"taille"_s, u""_s},
                           {u"numbon"_s, u"0012"_s},
                           {u"verssement"_s, u"0"_s},
                           {u"cridi"_s, u"0"_s},
                           {u"retour"_s, u"0"_s},
                           {u"qt"_s, u"1"_s},
                           {u"nom"_s, u""_s},
                           {u"telephone"_s, u""_s},
                           {u"timeid"_s, u"2026-03-15 10:20:30"_s},
                           {u"date"_s, u"2026-03-15"_s},
                           {u"mois"_s, u"2026-03"_s},
                           {u"yearr"_s, u"2026"_s},
                           {u"etat"_s, u"treu"_s}});
            tx.commit();
        }
        const QByteArray request = "GET /torvane/venteh.php HTTP/1.1\r\n" + hostHeader() + "\r\n";
        // The first client asks for the large list and never reads. Its small receive buffer
        // leaves nearly all of the answer queued on the server.
        const int first = plainSocket(f.port(), true);
        ::send(first, request.constData(), size_t(request.size()), 0);
        // 1.5 s is longer than stallMs, yet the first connection is kept. Stalling alone drops
        // nothing while the pinned bytes stay under the cap.
        QTest::qWait(1500);
        QVERIFY2(f.frontend().connectionCount() == 1, "an answer within the cap is kept");
        // A second non-reader would pin a second 8.8 MB answer, taking the total past the 12 MiB
        // cap.
        const int second = plainSocket(f.port(), true);
        ::send(second, request.constData(), size_t(request.size()), 0);
        // Past the cap: the first, stalled longest, goes; the second stays.
        QTest::qWait(300);
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().connectionCount() == 1; }, 5000));
        // The first connection must be seen closed or reset from the client's side, not only
        // uncounted by the server.
        QVERIFY(QTest::qWaitFor([&] { return drainedToEnd(first); }, 3000));
        // Readers that keep reading are served whole though their answers pass the cap.
        QNetworkAccessManager net;
        QList<QNetworkReply*> reads;
        for (int i = 0; i < 3; ++i)
            reads << net.get(QNetworkRequest(f.url(u"/torvane/venteh.php"_s)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(reads.begin(), reads.end(),
                                   [](auto* r) { return r->isFinished(); });
            },
            20000));
        ::close(first);
        ::close(second);
        for (QNetworkReply* read : reads) {
            QCOMPARE(read->error(), QNetworkReply::NoError);
            // Each reader gets the whole list of 20,000 lines, not a truncated one.
            QCOMPARE(QJsonDocument::fromJson(read->readAll()).array().size(), 20000);
            delete read;
        }
    }

    // A long read runs on a worker: a write posted meanwhile is answered at once.
    void writesAreNotHeldUpByALongRead()
    {
        // A single read worker whose handler takes 1.5 s. The factory supplies the handler that
        // replaces the real reads.
        f.frontend().setReaders(1, [] {
            return [](const Request&) {
                QThread::msleep(1500);
                return Response::json("[]");
            };
        });
        QNetworkAccessManager net;
        QNetworkReply* read = net.get(QNetworkRequest(f.url(u"/torvane/venteh.php"_s)));
        // Gives the read time to reach the worker before the write is posted.
        QTest::qWait(100);
        QElapsedTimer timer;
        timer.start();
        f.write(u"addclient.php"_s, {{u"nom"_s, u"N"_s}, {u"telephone"_s, u"1"_s}});
        // Under 500 ms, far below the 1.5 s the read holds its worker, so the write did not wait
        // behind it.
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return read->isFinished(); }, 5000));
        QCOMPARE(read->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(read->readAll(), QByteArray("[]"));
        delete read;
    }

    // Reads wait in one line for whichever worker frees first: with two long reads started and
    // a quick one behind them, the quick one is answered as soon as either long one ends.
    void aQuickReadTakesTheFirstFreeWorker()
    {
        // Each long read waits until the test lets it end.
        const QHash<QString, std::shared_ptr<QSemaphore>> gates{
            {u"/torvane/venteh.php"_s, std::make_shared<QSemaphore>()},
            {u"/torvane/year.php"_s, std::make_shared<QSemaphore>()}};
        // Two workers. venteh.php and year.php block on their own gates. Every other path, having
        // no gate, is answered with its path at once.
        f.frontend().setReaders(2, [gates] {
            return [gates](const Request& request) {
                // value() yields an empty pointer for a path not in the hash, so only the two
                // gated reads wait.
                if (const auto gate = gates.value(request.path))
                    gate->acquire();
                return Response::json(request.path.toUtf8());
            };
        });
        // Released on any exit, including an early return from a failed check. Otherwise a worker
        // stays blocked on its gate.
        struct Release {
            QList<std::shared_ptr<QSemaphore>> gates;
            ~Release() // never leave a worker blocked
            {
                for (const auto& gate : gates)
                    gate->release();
            }
        } release{gates.values()};
        QNetworkAccessManager net;
        QList<QNetworkReply*> reads;
        // Each read is sent only after the previous one is counted as handled, so they arrive in
        // order: venteh, year, user. user.php then waits with both workers busy.
        for (const QString& name : {u"venteh.php"_s, u"year.php"_s, u"user.php"_s}) {
            reads << net.get(QNetworkRequest(f.url(u"/torvane/"_s + name)));
            const qint64 handled = reads.size();
            QVERIFY(
                QTest::qWaitFor([&] { return f.frontend().requestsHandled() == handled; }, 3000));
        }
        // The second long read ends; the first still holds its worker.
        gates[u"/torvane/year.php"_s]->release();
        QVERIFY(QTest::qWaitFor([&] { return reads[2]->isFinished(); }, 3000));
        QCOMPARE(reads[2]->readAll(), QByteArray("/torvane/user.php"));
        QVERIFY(reads[1]->isFinished());
        // The first long read is still blocked. The Release destructor frees it when the test
        // ends.
        QVERIFY(!reads[0]->isFinished());
        qDeleteAll(reads);
    }

    // Reads of a list another read is building wait for it without holding a worker: with
    // every worker's worth of them arriving together, a quick read is still answered at once,
    // and each waiting read gets the built list.
    void aReadWaitingForAListHoldsNoWorker()
    {
        // As many reads of the same list as there are workers. If each held a worker while
        // waiting, the quick read would find none free.
        constexpr int kWorkers = 4;
        auto kept = std::make_shared<KeptAnswers>();
        auto gate = std::make_shared<QSemaphore>();
        auto builds = std::make_shared<std::atomic_int>(0);
        f.frontend().setReaders(kWorkers, [kept, gate, builds] {
            return [kept, gate, builds](const Request& request) {
                if (request.path != u"/torvane/venteh.php"_s)
                    return Response::json(request.path.toUtf8());
                // Every venteh.php read shares one kept name, so they all compete for the same
                // list.
                const QString name = u"lines"_s;
                // The first read finds nothing kept and builds the list. The final count of builds
                // requires that the reads behind it get the answer it keeps, not build their own.
                std::optional<KeptAnswer> answer = kept->take(name);
                if (!answer) {
                    ++*builds;
                    gate->acquire(); // building takes until the test lets it end
                    answer.emplace();
                    answer->body = "[\"built\"]";
                }
                // The body is copied out before the answer is moved back into the cache for the
                // next read.
                const QByteArray body = answer->body;
                kept->keep(name, std::move(*answer));
                return Response::json(body);
            };
        });
        struct Release {
            std::shared_ptr<QSemaphore> gate;
            // Hands out far more permits than any build could take, so no worker is left blocked
            // whatever check fails.
            ~Release() { gate->release(100); } // never leave a worker blocked
        } release{gate};
        QNetworkAccessManager net;
        QList<QNetworkReply*> lists;
        for (int i = 0; i < kWorkers; ++i)
            lists << net.get(QNetworkRequest(f.url(u"/torvane/venteh.php"_s)));
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == kWorkers; }, 3000));
        // Leaves time for the reads behind the first to reach the list and wait on it.
        QTest::qWait(200); // the waiting reads reach the list
        // Must be answered while the list is still being built, which needs a free worker despite
        // four list reads in flight.
        QNetworkReply* quick = net.get(QNetworkRequest(f.url(u"/torvane/user.php"_s)));
        QVERIFY2(QTest::qWaitFor([&] { return quick->isFinished(); }, 3000),
                 "the quick read waited behind the list being built");
        QCOMPARE(quick->readAll(), QByteArray("/torvane/user.php"));
        gate->release();
        for (QNetworkReply* list : lists) {
            QVERIFY(QTest::qWaitFor([&] { return list->isFinished(); }, 3000));
            QCOMPARE(list->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(list->readAll(), QByteArray("[\"built\"]"));
        }
        // Exactly one build for all four reads, each of which got the built body.
        QCOMPARE(builds->load(), 1);
        delete quick;
        qDeleteAll(lists);
    }

    // The write-ahead log is folded on a thread of its own: requests are answered while a fold
    // goes on, and requests that came meanwhile get a fold of their own after it.
    void foldingTheLogHoldsUpNoRequest()
    {
        auto gate = std::make_shared<QSemaphore>();
        auto foldThread = std::make_shared<std::atomic<QThread*>>(nullptr);
        auto folds = std::make_shared<std::atomic_int>(0);
        // The factory yields a fold that records its thread, counts itself and blocks on the gate
        // until the test releases it. The two numeric arguments are passed as they stand.
        LogFolder folder(
            [gate, foldThread, folds]() -> LogFolder::Fold {
                return [gate, foldThread, folds] {
                    foldThread->store(QThread::currentThread());
                    ++*folds;
                    gate->acquire();
                    return true;
                };
            },
            20, 60000);
        // Each request the front hands on is reported to the folder, which decides from these
        // reports when to fold.
        connect(&f.frontend(), &HttpFrontend::handed, &folder, [&] { folder.requestHandled(); });
        struct Release {
            std::shared_ptr<QSemaphore> gate;
            ~Release() { gate->release(100); }
        } release{gate};
        f.write(u"addclient.php"_s, {{u"nom"_s, u"A"_s}, {u"telephone"_s, u"1"_s}});
        QVERIFY(QTest::qWaitFor([&] { return folds->load() == 1; }, 3000));
        // The fold ran on another thread, not on the test thread that also serves the server.
        QVERIFY(foldThread->load() != QThread::currentThread());
        QElapsedTimer timer;
        timer.start();
        // While the first fold is held on its gate, a write and a read must still complete in
        // under 2 s.
        f.write(u"addclient.php"_s, {{u"nom"_s, u"B"_s}, {u"telephone"_s, u"2"_s}});
        QCOMPARE(f.rows(u"client.php"_s).size(), 2);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        gate->release();
        // Releasing the first fold leads to a second, because requests arrived while the first was
        // running.
        QVERIFY(QTest::qWaitFor([&] { return folds->load() == 2; }, 3000));
        // Lets the second fold end. The Release destructor covers any fold still waiting.
        gate->release();
    }

    // A read whose client has gone before a worker gets to it is never built.
    void noAnswerBuiltForAClosedConnection()
    {
        // One worker taking 500 ms per read, with a count of how many answers it actually built.
        auto built = std::make_shared<std::atomic_int>(0);
        f.frontend().setReaders(1, [built] {
            return [built](const Request&) {
                QThread::msleep(500);
                ++*built;
                return Response::json("[]");
            };
        });
        QNetworkAccessManager net;
        QNetworkReply* first = net.get(QNetworkRequest(f.url(u"/torvane/venteh.php"_s)));
        // The first read holds the only worker before the second one arrives.
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == 1; }, 2000));
        {
            RawClient gone(f.port());
            gone.send("GET /torvane/venteh.php HTTP/1.1\r\n" + hostHeader() + "\r\n");
            // The second read is counted and queued behind the first. Leaving the block then
            // destroys the client and closes its socket while the read still waits.
            QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == 2; }, 2000));
        }
        QVERIFY(QTest::qWaitFor([&] { return first->isFinished(); }, 3000));
        // 700 ms is longer than one 500 ms build, so a second build, had it started, would have
        // been counted by now.
        QTest::qWait(700);
        QCOMPARE(built->load(), 1);
        delete first;
    }

    // A file database: reads go to worker connections and see every answered write.
    void readsOnWorkersSeeAnsweredWrites()
    {
        QTemporaryDir dir;
        f.stop();
        // A file in a temporary folder, so that reads use worker connections of their own rather
        // than the writer's. Each read straight after a write must see it.
        f.useSqliteFile(dir.filePath(u"shop.sqlite"_s));
        f.start();
        for (int i = 0; i < 5; ++i) {
            f.write(u"addclient.php"_s, {{u"nom"_s, QString::number(i)}, {u"telephone"_s, u"1"_s}});
            QCOMPARE(f.rows(u"client.php"_s).size(), i + 1);
        }
        f.stop();
        // Back to an in-memory database for the tests that follow.
        f.useSqliteFile(u":memory:"_s);
    }

    // The whole list read ahead at start: reads and writes meanwhile are served as ever, and
    // each read has every line written before it.
    void readAheadKeepsReadsRight()
    {
        QTemporaryDir dir;
        f.stop();
        f.useSqliteFile(dir.filePath(u"shop.sqlite"_s));
        f.start();
        // Each sale is named by its index, so the list read back can be compared in order.
        const auto sell = [&](int i) {
            f.write(u"advente.php"_s, {{u"id"_s, u"1"_s},
                                       {u"nomproduit"_s, QString::number(i)},
                                       {u"prixg"_s, u"1"_s},
                                       {u"prixt"_s, u"2"_s},
                                       {u"priixbini"_s, u"1"_s},
                                       {u"time"_s, u"t"_s}});
        };
        for (int i = 0; i < 300; ++i)
            sell(i);
        // Starts reading the whole list ahead while the 300 lines are already stored.
        f.frontend().readAhead(u"/torvane/venteh.php"_s);
        QStringList names;
        for (int i = 0; i < 300; ++i)
            names << QString::number(i);
        for (int i = 300; i < 305; ++i) {
            sell(i);
            names << QString::number(i);
            // Every read must hold all earlier lines in insertion order, including the ones
            // written after the read-ahead began.
            QCOMPARE(column(f.rows(u"venteh.php"_s), u"nomproduit"_s), names);
        }
        f.stop();
        f.useSqliteFile(u":memory:"_s);
    }

    void helpPrintsUsage()
    {
        QProcess server;
        // Runs the real executable, not the in-process fixture.
        server.start(QStringLiteral(SHOP_SERVER_EXE), {u"--help"_s});
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        const QByteArray out = server.readAllStandardOutput();
        // The usage text goes to standard output and names both the add-user command and the --db
        // option.
        QVERIFY2(out.contains("add-user") && out.contains("--db"), out.constData());
    }
};

// Runs without a GUI but with an application object, whose event loop the sockets, network replies
// and qWaitFor waits depend on.
QTEST_GUILESS_MAIN(Front)
#include "tst_front.moc"
