// The server under load: reads waiting for a list are answered in the order they came, a slow
// client keeps its answer while the reads behind it are held back, and the write-ahead log does
// not keep the size a burst grew it to.
#include "read_cache.h"
#include "server_fixture.h"

#include <QFileInfo>
#include <QMutex>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>

using namespace Qt::StringLiterals;
using namespace shop::server;

namespace {

// A blocking socket on 127.0.0.1:port with a small receive buffer, read only when told to: a
// till that stops reading for a while.
int pausingClient(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// Takes what has arrived on `fd` into `in`; true once one whole answer is in (then `body` is
// its body) or the server has closed the connection.
bool receivedAnswer(int fd, QByteArray& in, QByteArray& body)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            break;
        in.append(buffer, n);
    }
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = in.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qsizetype length =
        head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    if (in.size() < end + 4 + length)
        return false;
    body = in.mid(end + 4, length);
    return true;
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Reads of one kept list on `f`'s workers (read 0 builds it), each holding it until the test
// lets it go, and the order in which they took it. Reads are told apart by an X-Read header.
class ListReads
{
public:
    explicit ListReads(ServerFixture& f) : m_f(f)
    {
        f.frontend().setReaders(4, [state = m_state] {
            return [state](const Request& request) {
                std::optional<KeptAnswer> answer;
                try {
                    answer = state->kept.take(u"lines"_s);
                } catch (const ListBeingBuilt&) {
                    ++state->tries;
                    throw;
                }
                {
                    QMutexLocker lock(&state->mutex);
                    state->order << request.header("x-read").toInt();
                }
                ++state->tries;
                state->gate.acquire();
                if (!answer) {
                    answer.emplace();
                    answer->body = "[]";
                }
                const QByteArray body = answer->body;
                state->kept.keep(u"lines"_s, std::move(*answer));
                return Response::json(body);
            };
        });
    }
    ~ListReads() { m_state->gate.release(100); } // never leave a worker blocked

    // Sends read `read` on a connection of its own; true once it has taken the list or found
    // it out.
    bool ask(int read)
    {
        const int before = m_state->tries.load();
        auto& client = m_clients[read];
        client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, m_f.port());
        client->write("GET /torvane/venteh.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                      QByteArray::number(m_f.port()) + "\r\nX-Read: " + QByteArray::number(read) +
                      "\r\n\r\n");
        return QTest::qWaitFor([&] { return m_state->tries.load() > before; }, 5000);
    }
    void hangUp(int read) { m_clients[read]->abort(); }
    // The holder of the list lets it go.
    void letGo() { m_state->gate.release(); }
    QList<int> order() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->order;
    }

private:
    struct State {
        QMutex mutex;
        QList<int> order;
        std::atomic_int tries = 0;
        QSemaphore gate;
        KeptAnswers kept;
    };
    ServerFixture& m_f;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::map<int, std::unique_ptr<QTcpSocket>> m_clients;
};

} // namespace

class Load : public QObject
{
    Q_OBJECT
    ServerFixture f;

    QByteArray getLines() const
    {
        return "GET /torvane/venteh.php HTTP/1.1\r\nHost: 127.0.0.1:" +
               QByteArray::number(f.port()) + "\r\n\r\n";
    }

private slots:
    void initTestCase() { QVERIFY(f.prepareBackend().isEmpty()); }
    void init()
    {
        f.setLimits({});
        f.start();
    }
    void cleanup() { f.stop(); }

    // Reads that find the list being built wait for it in the order they came, and a read
    // coming while they are answered goes behind them: none is passed over again and again.
    void readsWaitingForAListAreAnsweredInOrder()
    {
        ListReads reads(f);
        // Read 0 builds the list; reads 1 to 5 come one after the other and wait for it.
        for (int read = 0; read <= 5; ++read)
            QVERIFY2(reads.ask(read), qPrintable(u"read %1 never reached the list"_s.arg(read)));
        // Each holder lets go in turn; read 6 comes while read 2 holds the list.
        for (int released = 1; released <= 6; ++released) {
            reads.letGo();
            QVERIFY(QTest::qWaitFor([&] { return reads.order().size() == released + 1; }, 5000));
            if (released == 2)
                QVERIFY(reads.ask(6));
        }
        QCOMPARE(reads.order(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    }

    // A read whose client went while it waited gives its turn to the next: the list is not
    // kept for it.
    void aGoneReadGivesUpItsTurn()
    {
        ListReads reads(f);
        QVERIFY(reads.ask(0));
        QVERIFY(reads.ask(1));
        reads.hangUp(1);
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().connectionCount() == 1; }, 5000));
        QVERIFY(reads.ask(2));
        reads.letGo();
        QVERIFY(QTest::qWaitFor([&] { return reads.order().size() == 2; }, 5000));
        QCOMPARE(reads.order(), (QList<int>{0, 2}));
    }

    // Two tills stop reading their large answers for a few seconds, past the cap on answers
    // held: neither loses its answer, and the read behind them is built only once they take
    // theirs again.
    void aPausingClientKeepsItsAnswer()
    {
        f.stop();
        f.setLimits({.maxUnsentBytes = 12 << 20}); // one answer of 8 MiB, not two
        f.start();
        constexpr qsizetype kAnswer = 8 << 20;
        auto built = std::make_shared<std::atomic_int>(0);
        f.frontend().setReaders(2, [built] {
            return [built](const Request&) {
                ++*built;
                return Response::json(QByteArray(kAnswer, '7'));
            };
        });
        const int first = pausingClient(f.port());
        const int second = pausingClient(f.port());
        struct Close {
            int a, b;
            ~Close()
            {
                ::close(a);
                ::close(b);
            }
        } close{first, second};
        // Each till's answer has started to reach it: the server holds the rest.
        const auto answering = [](int fd) {
            char c = 0;
            return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
        };
        const QByteArray request = getLines();
        ::send(first, request.constData(), size_t(request.size()), 0);
        QVERIFY(QTest::qWaitFor([&] { return answering(first); }, 5000));
        ::send(second, request.constData(), size_t(request.size()), 0);
        QVERIFY(QTest::qWaitFor([&] { return answering(second); }, 5000));
        QCOMPARE(built->load(), 2);
        QNetworkAccessManager net;
        std::unique_ptr<QNetworkReply> third(
            net.get(QNetworkRequest(f.url(u"/torvane/venteh.php"_s))));
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == 3; }, 5000));

        QTest::qWait(3000); // the tills are busy elsewhere
        QCOMPARE(built->load(), 2);
        QVERIFY(!third->isFinished());

        QByteArray inFirst, inSecond, bodyFirst, bodySecond;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const bool a = receivedAnswer(first, inFirst, bodyFirst);
                const bool b = receivedAnswer(second, inSecond, bodySecond);
                return a && b;
            },
            30000));
        QCOMPARE(bodyFirst.size(), kAnswer);
        QCOMPARE(bodySecond.size(), kAnswer);
        QVERIFY(QTest::qWaitFor([&] { return third->isFinished(); }, 10000));
        QCOMPARE(third->error(), QNetworkReply::NoError);
        QCOMPARE(third->readAll().size(), kAnswer);
        QCOMPARE(built->load(), 3);
    }

    // A burst of writes while a reader holds an old snapshot grows the log; once the reader is
    // done and requests pause, the server folds it and cuts it back.
    // The log's size limit belongs to a connection: a database reopened in place (an import
    // taken in) keeps it as one opened at start does.
    void theLogLimitOutlivesAReopen()
    {
        QTemporaryDir dir;
        const std::unique_ptr<Database> db = Database::open(dir.filePath(u"shop.sqlite"_s));
        const auto limit = [&db] {
            QSqlQuery q = db->exec(u"PRAGMA journal_size_limit"_s);
            return q.next() ? q.value(0).toLongLong() : -2;
        };
        const qint64 atStart = limit();
        QVERIFY(atStart > 0);
        db->close();
        db->reopen();
        QCOMPARE(limit(), atStart);
    }

    void theLogIsCutBackAfterABurst()
    {
        QTemporaryDir dir;
        const QString xdg = dir.filePath(u"xdg"_s);
        const QString database = xdg + u"/shop-server/shop.sqlite"_s;
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, xdg);
        server.setProcessEnvironment(env);
        server.start(QStringLiteral(SHOP_SERVER_EXE), {u"--port"_s, u"0"_s});
        struct Stop {
            QProcess& server;
            ~Stop()
            {
                server.terminate();
                if (!server.waitForFinished(5000))
                    server.kill();
            }
        } stop{server};
        QString url;
        QVERIFY(QTest::qWaitFor(
            [&] {
                url = QRegularExpression(u"listening on (\\S+)"_s)
                          .match(QString::fromUtf8(server.peek(4096)))
                          .captured(1);
                return !url.isEmpty() || server.state() == QProcess::NotRunning;
            },
            10000));
        QVERIFY2(!url.isEmpty(), server.readAllStandardError().constData());

        constexpr qint64 kGrown = 6 << 20; // past the size the log keeps
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
            reader.setDatabaseName(database);
            QVERIFY(reader.open());
            QSqlQuery snapshot(reader);
            QVERIFY(snapshot.exec(u"BEGIN"_s));
            QVERIFY(snapshot.exec(u"SELECT COUNT(*) FROM `clients`"_s) && snapshot.next());

            QNetworkAccessManager net;
            // Few commits of large rows: each commit waits for the disk.
            QByteArray client;
            for (const char* key : {"NIF", "NIS", "RCN", "adrasse", "nom"})
                client += key + "="_ba + QByteArray(60000, 'x') + '&';
            client += "telephone=";
            for (int i = 0; fileSize(database + u"-wal"_s) < kGrown; ++i) {
                QVERIFY2(i < 500, "the burst did not grow the log");
                QNetworkRequest request(QUrl(url + u"/torvane/addclient.php"_s));
                request.setHeader(QNetworkRequest::ContentTypeHeader,
                                  "application/x-www-form-urlencoded");
                std::unique_ptr<QNetworkReply> reply(
                    net.post(request, client + QByteArray::number(i)));
                QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
                QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            }
            snapshot.finish();
            QVERIFY(snapshot.exec(u"ROLLBACK"_s));
        }
        QSqlDatabase::removeDatabase(u"reader"_s);
        QVERIFY(QTest::qWaitFor([&] { return fileSize(database + u"-wal"_s) < (1 << 20); }, 10000));
    }
};

QTEST_GUILESS_MAIN(Load)
#include "tst_load.moc"
