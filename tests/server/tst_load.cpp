// The server under load: reads waiting for a list are answered in the order they came, a slow
// client keeps its answer while the large reads behind it are held back (never the small ones),
// no write is refused for a lock while tills read, and the write-ahead log stays bounded.
#include "database/schema_tables.h"
#include "read_cache.h"
#include "server_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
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
#include <thread>

using namespace Qt::StringLiterals;
using namespace shop::server;

namespace {

// A blocking socket on 127.0.0.1:port with a small receive buffer, read only when told to: a
// till that stops reading for a while.
int pausingClient(quint16 port, bool smallBuffer = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    if (smallBuffer)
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

// Sends `request` on the blocking socket `fd` and reads its whole answer: its status (0 when the
// connection broke) and body.
QPair<int, QByteArray> roundTrip(int fd, const QByteArray& request)
{
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0)
        return {0, {}};
    QByteArray in;
    char buffer[65536];
    qsizetype end = -1;
    qsizetype length = -1;
    for (;;) {
        if (end < 0 && (end = in.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = in.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        }
        if (end >= 0 && in.size() >= end + 4 + length)
            return {in.mid(9, 3).toInt(), in.mid(end + 4, length)};
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {0, {}};
        // A large body is counted, not kept.
        if (end >= 0 && length > (1 << 20)) {
            in.append(qsizetype(n), ' ');
            continue;
        }
        in.append(buffer, n);
    }
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// A shop-server process on a fresh data folder inside `dir`, stopped when it goes.
class ServerProcess
{
public:
    explicit ServerProcess(const QTemporaryDir& dir)
        : m_database(dir.filePath(u"xdg/shop-server/shop.sqlite"_s))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"xdg"_s));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(SHOP_SERVER_EXE), {u"--port"_s, u"0"_s});
        (void)QTest::qWaitFor(
            [&] {
                m_url = QRegularExpression(u"listening on (\\S+)"_s)
                            .match(QString::fromUtf8(m_process.peek(4096)))
                            .captured(1);
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            10000);
    }
    ~ServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    QString url() const { return m_url; }
    QString database() const { return m_database; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_url;
    QString m_database;
};

// Holds SQLite's write lock on `path` from another connection (as the log folder does when it
// cuts the log) for `ms`, on a thread of its own; the constructor returns once it is held.
class WriteLockHolder
{
public:
    WriteLockHolder(const QString& path, int ms)
    {
        QSemaphore taken;
        m_thread = std::thread([this, path, ms, &taken] {
            const QString name = u"holder"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(path);
                QSqlQuery q(db);
                m_held = db.open() && q.exec(u"BEGIN IMMEDIATE"_s);
                taken.release();
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                q.exec(u"COMMIT"_s);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        taken.acquire();
    }
    ~WriteLockHolder() { m_thread.join(); }
    bool held() const { return m_held; }

private:
    std::thread m_thread;
    bool m_held = false;
};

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

    // A write that reads before it writes (one with an Idempotency-Key, a return found by its
    // ticket) waits for the write lock another connection holds for a moment, as every other
    // write does, instead of being refused with "database is locked".
    void aWriteThatReadsFirstWaitsForTheLock_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("a client with an Idempotency-Key") << u"addclient.php"_s << "key-1"_ba;
        QTest::newRow("a return found by its ticket") << u"retour.php"_s << QByteArray();
    }
    void aWriteThatReadsFirstWaitsForTheLock()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, key);
        QTemporaryDir dir;
        f.stop();
        f.useSqliteFile(dir.filePath(u"shop.sqlite"_s));
        f.start();
        const auto backToMemory = qScopeGuard([this] {
            f.stop();
            f.useSqliteFile(u":memory:"_s);
            f.start();
        });
        f.write(u"advente.php"_s, {{u"id"_s, u"3"_s},
                                   {u"nomproduit"_s, u"Pain"_s},
                                   {u"prixg"_s, u"10"_s},
                                   {u"prixt"_s, u"15"_s},
                                   {u"qt"_s, u"1"_s},
                                   {u"unm"_s, u"987654"_s},
                                   {u"retour"_s, u"0"_s},
                                   {u"cridi"_s, u"0"_s},
                                   {u"verssement"_s, u"0"_s},
                                   {u"user"_s, u"Amine"_s},
                                   {u"priixbini"_s, u"5"_s},
                                   {u"time"_s, u"Sun, Mar 15, 2026"_s}});
        const ServerFixture::Pairs form =
            endpoint == u"retour.php"_s
                ? ServerFixture::Pairs{{u"nom"_s, u"987654"_s}}
                : ServerFixture::Pairs{{u"nom"_s, u"Nadia"_s}, {u"telephone"_s, u"0"_s}};
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!key.isNull())
            headers.append({"Idempotency-Key", key});
        const WriteLockHolder holder(f.databaseLocation(), 300);
        QVERIFY(holder.held());
        const ServerFixture::Reply reply =
            f.send("POST", u"/torvane/"_s + endpoint, ServerFixture::formBody(form),
                   "application/x-www-form-urlencoded", headers);
        QVERIFY2(reply.status == 200, reply.body.constData());
    }

    // Tills read every sale line without pause while sales go on back to back, each with an
    // Idempotency-Key: no sale is refused, and the log stays bounded although some read always
    // uses it.
    void readersAndWritersTogether()
    {
        QTemporaryDir dir;
        ServerProcess server(dir);
        QVERIFY2(!server.url().isEmpty(), qPrintable(server.errors()));
        QNetworkAccessManager net;
        const QByteArray sale = ServerFixture::formBody({{u"id"_s, u"3"_s},
                                                         {u"nomproduit"_s, u"Pain"_s},
                                                         {u"prixg"_s, u"10"_s},
                                                         {u"prixt"_s, u"15"_s},
                                                         {u"qt"_s, u"1"_s},
                                                         {u"unm"_s, u"1"_s},
                                                         {u"retour"_s, u"0"_s},
                                                         {u"cridi"_s, u"0"_s},
                                                         {u"verssement"_s, u"0"_s},
                                                         {u"user"_s, u"Amine"_s},
                                                         {u"priixbini"_s, u"5"_s},
                                                         {u"time"_s, u"Sun, Mar 15, 2026"_s},
                                                         {u"codebar"_s, u"613"_s}});
        {
            QNetworkRequest request(QUrl(server.url() + u"/torvane/advente.php"_s));
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              "application/x-www-form-urlencoded");
            std::unique_ptr<QNetworkReply> first(net.post(request, sale));
            QVERIFY(QTest::qWaitFor([&] { return first->isFinished(); }, 5000));
            QCOMPARE(first->error(), QNetworkReply::NoError);
        }
        // A shop's worth of lines (16,384), so that each whole-list read takes a while.
        {
            QStringList columns;
            for (const Table& t : tablesV1())
                if (t.name == u"sale_lines"_s)
                    columns = t.columns;
            const QString list = u"`"_s + columns.join(u"`, `"_s) + u"`"_s;
            QSqlDatabase filler = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"filler"_s);
            filler.setDatabaseName(server.database());
            filler.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
            QVERIFY(filler.open());
            QSqlQuery q(filler);
            for (int i = 0; i < 14; ++i)
                QVERIFY2(q.exec(u"INSERT INTO `sale_lines` (%1) SELECT %1 FROM `sale_lines`"_s.arg(
                             list)),
                         qPrintable(q.lastError().text()));
            q.finish();
            filler.close();
        }
        QSqlDatabase::removeDatabase(u"filler"_s);
        // Each till on a thread of its own, as close to the server as a till on the shop's
        // network: the writes back to back, the reads one after the other.
        const quint16 port = quint16(QUrl(server.url()).port());
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        std::atomic_bool stop = false;
        std::atomic_int sent = 0, refused = 0, reads = 0, readsRefused = 0;
        std::atomic<qint64> peak = 0;
        QMutex whyLock;
        QByteArray why;
        std::vector<std::thread> tills;
        for (int writer = 0; writer < 2; ++writer)
            tills.emplace_back([&, writer] {
                const int fd = pausingClient(port, false);
                while (!stop) {
                    const QByteArray request =
                        "POST /torvane/advente.php HTTP/1.1\r\n" + host +
                        "Content-Type: application/x-www-form-urlencoded\r\nIdempotency-Key: w" +
                        QByteArray::number(writer) + "-" + QByteArray::number(sent++) +
                        "\r\nContent-Length: " + QByteArray::number(sale.size()) + "\r\n\r\n" +
                        sale;
                    const auto [status, body] = roundTrip(fd, request);
                    if (status != 200) {
                        ++refused;
                        QMutexLocker lock(&whyLock);
                        why = body;
                    }
                    peak = std::max(peak.load(), fileSize(server.database() + u"-wal"_s));
                    if (status == 0)
                        break;
                }
                ::close(fd);
            });
        for (int reader = 0; reader < 4; ++reader)
            tills.emplace_back([&] {
                const int fd = pausingClient(port, false);
                const QByteArray request = "GET /torvane/venteh.php HTTP/1.1\r\n" + host + "\r\n";
                while (!stop) {
                    const int status = roundTrip(fd, request).first;
                    ++reads;
                    if (status != 200) {
                        ++readsRefused;
                        break;
                    }
                }
                ::close(fd);
            });
        QElapsedTimer clock;
        clock.start();
        // The load runs for 6 s; the wait ends early only at a refused write, which the checks
        // below report: running to the end is the passing case.
        (void)QTest::qWaitFor([&] { return refused > 0; }, 6000);
        stop = true;
        for (auto& till : tills)
            till.join();
        qInfo("%d writes, %d reads, the log at most %lld KiB", sent.load(), reads.load(),
              peak.load() >> 10);
        QVERIFY2(refused == 0, qPrintable(u"%1 of %2 writes refused: %3"_s.arg(refused.load())
                                              .arg(sent.load())
                                              .arg(QString::fromUtf8(why))));
        QCOMPARE(readsRefused.load(), 0);
        QVERIFY(sent > 100);
        QVERIFY(reads > 10);
        // The size past which the reads are held for a fold (16 MiB), and what comes while the
        // reads under way end and the log is folded: held as soon as it is past that size, not
        // seconds later at the next timed fold, when sales back to back have doubled it.
        QVERIFY2(peak < (qint64(32) << 20),
                 qPrintable(u"the log grew to %1 MiB"_s.arg(peak.load() >> 20)));
    }

    // Two tills stop reading their large answers past the cap on answers held: a small read
    // (the users; the lots of a shop, a few MiB, as known from an earlier read) is answered
    // meanwhile; only the large one behind them waits.
    void smallReadsPassTheCap_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("the users") << u"/torvane/user.php"_s << qint64(2);
        QTest::newRow("the lots, 2 MiB") << u"/torvane/stock.php"_s << (qint64(2) << 20);
    }
    void smallReadsPassTheCap()
    {
        QFETCH(QString, path);
        QFETCH(qint64, bytes);
        f.stop();
        f.setLimits({.maxUnsentBytes = 24 << 20});
        f.start();
        constexpr qsizetype kAnswer = 20 << 20;
        f.frontend().setReaders(2, [bytes] {
            return [bytes](const Request& request) {
                return Response::json(
                    QByteArray(request.path == u"/torvane/venteh.php"_s ? kAnswer : bytes, '7'));
            };
        });
        QNetworkAccessManager net;
        const auto get = [&](const QString& at) {
            return std::unique_ptr<QNetworkReply>(net.get(QNetworkRequest(f.url(at))));
        };
        {
            const auto before = get(path);
            QVERIFY(QTest::qWaitFor([&] { return before->isFinished(); }, 5000));
            QCOMPARE(before->readAll().size(), bytes);
        }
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
        const auto answering = [](int fd) {
            char c = 0;
            return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
        };
        const QByteArray request = getLines();
        ::send(first, request.constData(), size_t(request.size()), 0);
        QVERIFY(QTest::qWaitFor([&] { return answering(first); }, 5000));
        ::send(second, request.constData(), size_t(request.size()), 0);
        QVERIFY(QTest::qWaitFor([&] { return answering(second); }, 5000));
        const auto large = get(u"/torvane/venteh.php"_s);
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == 4; }, 5000));
        const auto small = get(path);
        QVERIFY2(QTest::qWaitFor([&] { return small->isFinished(); }, 5000),
                 qPrintable(path + u" waited behind the large reads"_s));
        QCOMPARE(small->readAll().size(), bytes);
        QVERIFY(!large->isFinished());
    }

    // Small answers left untaken are bounded too, apart from the large ones: past their own
    // share, the next small read waits, without a worker, until a client takes its answer.
    void smallAnswersHaveABoundOfTheirOwn()
    {
        f.stop();
        f.setLimits({.maxUnsentBytes = 128 << 20,
                     .largeAnswerBytes = 32 << 20,
                     .smallUnsentBytes = 8 << 20});
        f.start();
        constexpr qsizetype kLots = 24 << 20; // below the large size, past the small share
        f.frontend().setReaders(2, [] {
            return [](const Request& request) {
                return Response::json(
                    request.path == u"/torvane/stock.php"_s ? QByteArray(kLots, '7') : "[]"_ba);
            };
        });
        const int till = pausingClient(f.port());
        struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } close{till};
        const QByteArray request =
            "GET /torvane/stock.php HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(f.port()) +
            "\r\n\r\n";
        ::send(till, request.constData(), size_t(request.size()), 0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                char c = 0;
                return ::recv(till, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
            },
            5000));
        QNetworkAccessManager net;
        std::unique_ptr<QNetworkReply> users(
            net.get(QNetworkRequest(f.url(u"/torvane/user.php"_s))));
        QVERIFY(QTest::qWaitFor([&] { return f.frontend().requestsHandled() == 2; }, 5000));
        // In line, not on a worker, and not answered.
        QVERIFY(!f.frontend().readsIdle());
        QVERIFY(!f.frontend().readsRunning());
        QVERIFY(!users->isFinished());

        QByteArray in, body;
        QVERIFY(QTest::qWaitFor([&] { return receivedAnswer(till, in, body); }, 30000));
        QCOMPARE(body.size(), kLots);
        QVERIFY(QTest::qWaitFor([&] { return users->isFinished(); }, 5000));
        QCOMPARE(users->readAll(), "[]"_ba);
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
