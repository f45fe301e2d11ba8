// The shop-server process from start to stop: its one database lock (the kernel's, so no crash
// leaves it behind), the reasons it gives when it cannot start, and a clean stop on SIGTERM.
#include "database/database_lock.h"
#include "database/schema_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using shop::server::DatabaseLock;

namespace {

// A shop-server process; `unprivileged` starts it in a user namespace of its own, where even
// root meets the files' permissions (a read-only file is read-only to it).
class Server
{
public:
    // Starts the process and blocks up to 20 s until it prints "listening on <address>" or exits;
    // a start that is refused leaves the address empty, so listening() is false.
    explicit Server(const QStringList& arguments, bool unprivileged = false,
                    const QString& program = QStringLiteral(SHOP_SERVER_EXE))
    {
        // Only root needs the new user namespace: inside it root loses its power over file modes,
        // while other users already meet them. unshare runs in the child before exec.
        if (unprivileged && ::geteuid() == 0)
            m_process.setChildProcessModifier([] { ::unshare(CLONE_NEWUSER); });
        m_process.setProgram(program);
        // With any program other than the server (the unshare tool), the server and its arguments
        // follow "--pid --fork", so the server runs as pid 1 of a new PID namespace.
        m_process.setArguments(
            program == QStringLiteral(SHOP_SERVER_EXE)
                ? arguments
                : QStringList{u"--pid"_s, u"--fork"_s, QStringLiteral(SHOP_SERVER_EXE)} +
                      arguments);
        m_process.start();
        (void)QTest::qWaitFor(
            [&] {
                // peek() leaves the bytes unread, so the regex is tried again on each poll over at
                // most the first 4096 bytes of standard output.
                const QRegularExpressionMatch m =
                    QRegularExpression(u"listening on (\\S+)"_s)
                        .match(QString::fromUtf8(m_process.peek(4096)));
                m_url = m.captured(1);
                // Waiting ends on either an address or an exit, so a server that refuses to start
                // costs no full 20 s.
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            20000);
    }
    // Kills a server still running when the test returns early, so it stops holding the database
    // lock before the next row or test.
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool listening() const { return !m_url.isEmpty(); }
    QString url() const { return m_url; }
    QProcess& process() { return m_process; }
    // Waits up to 5 s for the process to end before reading standard error, so the whole message
    // of a refused start is there.
    QString errors()
    {
        m_process.waitForFinished(5000);
        return QString::fromUtf8(m_process.readAllStandardError());
    }

private:
    QProcess m_process;
    QString m_url;
};

// Posts one client named `name`; the HTTP status, or 0 without an answer.
int addClient(QNetworkAccessManager& net, const QString& url, const QString& name)
{
    // Sends the same form fields the shop clients post: nom and telephone, URL-encoded.
    QNetworkRequest request(QUrl(url + u"/torvane/addclient.php"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = net.post(request, "nom=" + name.toUtf8() + "&telephone=0");
    // A reply not finished within 10 s gives 0.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return 0;
    // An HTTP status attribute that is absent converts to 0, which also gives 0 for a reply that
    // failed without an answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// Reads client names through a connection of its own named "look", in row_id order; a file that
// cannot be opened gives an empty list.
QStringList clientsIn(const QString& database)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"look"_s);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"SELECT `nom` FROM `clients` ORDER BY `row_id`"_s);
            while (q.next())
                names << q.value(0).toString();
        }
    }
    // Dropping the named connection lets the next call add "look" again without a duplicate-name
    // clash.
    QSqlDatabase::removeDatabase(u"look"_s);
    return names;
}

// QVERIFY here returns only from this helper; the failure is still recorded against the running
// test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A client on 127.0.0.1:port with a small receive buffer, that takes its answer only when told
// to: a till on a slow link.
int slowClient(quint16 port)
{
    // The receive buffer is shrunk before connect, so the window offered to the server starts
    // small and a large answer cannot arrive all at once.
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

// Takes what has arrived on `fd` into `in`; true once the server has closed the connection.
bool closedAfterReading(int fd, QByteArray& in)
{
    // Drains without blocking: recv of 0 is an orderly close, a hard error counts as closed too,
    // and EAGAIN means nothing more for now, so the caller polls again and keeps appending.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
        in.append(buffer, n);
    }
}

// A pid no process has: one that ran and ended.
QByteArray deadPid()
{
    // Runs `true` to its end and waits for it.
    QProcess gone;
    gone.start(u"true"_s);
    gone.waitForFinished();
    return QByteArray::number(gone.processId());
}

// Probes the kernel: the child calls unshare with `flags` before exec and exits 9 on failure, so
// only a clean exit of `true` within 5 s counts as support.
bool canUnshare(int flags)
{
    QProcess probe;
    probe.setChildProcessModifier([flags] {
        if (::unshare(flags) != 0)
            ::_exit(9);
    });
    probe.start(u"true"_s);
    return probe.waitForFinished(5000) && probe.exitCode() == 0;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows its
// namesake runs once each.
class Lifecycle : public QObject
{
    Q_OBJECT

private slots:
    // What the lock file holds decides nothing; only a live holder of the lock (the kernel's)
    // refuses a start, under any name of the same file. A start that cannot be made says why.
    void startsOrRefusesWithTheRightReason_data()
    {
        // setup picks the situation before the start, starts the expected outcome, reason a text
        // the server must write on standard error when it refuses.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no lock file") << "none" << true << "";
        QTest::newRow("empty lock file") << "empty" << true << "";
        QTest::newRow("garbage in the lock file") << "garbage" << true << "";
        QTest::newRow("a dead pid") << "dead" << true << "";
        QTest::newRow("pid 1, as a container's server leaves it") << "pid1" << true << "";
        QTest::newRow("the pid of a live server of another database") << "other" << true << "";
        // A first server holds shop.sqlite; the second start names the same file through a
        // symbolic link and must still be refused.
        QTest::newRow("a symlinked name of a served file") << "symlink" << false << "in use";
        QTest::newRow("a read-only folder")
            << "readonly-folder" << false << "cannot write in the folder";
        QTest::newRow("a missing folder") << "missing-folder" << false << "does not exist";
        QTest::newRow("a read-only database file") << "readonly-file" << false << "read-only";
    }
    void startsOrRefusesWithTheRightReason()
    {
        QFETCH(QString, setup);
        QFETCH(bool, starts);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(folder));
        // Not const: the symlink and missing-folder rows point the start at another name.
        QString database = folder + u"/shop.sqlite"_s;
        const QString lock = database + u".lock"_s;
        bool unprivileged = false;
        std::unique_ptr<Server> first;
        // These rows only write content into the lock file; each must still start, since only a
        // live lock holder refuses.
        if (setup == u"empty"_s)
            writeFile(lock, "");
        else if (setup == u"garbage"_s)
            writeFile(lock, "\xff\x00not a pid\n");
        else if (setup == u"dead"_s)
            writeFile(lock, deadPid() + '\n');
        else if (setup == u"pid1"_s)
            writeFile(lock, "1\n");
        // "other" runs a live server on other.sqlite and writes its real pid into our lock file;
        // "symlink" runs the first server on shop.sqlite itself.
        if (setup == u"other"_s || setup == u"symlink"_s) {
            const QString served = setup == u"other"_s ? dir.filePath(u"other.sqlite"_s) : database;
            first = std::make_unique<Server>(QStringList{u"--db"_s, served, u"--port"_s, u"0"_s});
            QVERIFY(first->listening());
            if (setup == u"other"_s) {
                writeFile(lock, QByteArray::number(first->process().processId()) + '\n');
            } else {
                // The second server gets another-name.sqlite, a link to shop.sqlite, so two paths
                // name one locked file.
                database = dir.filePath(u"another-name.sqlite"_s);
                QVERIFY(QFile::link(folder + u"/shop.sqlite"_s, database));
            }
        }
        // The database is made first by the has-admin run, then the folder becomes 0500 (no
        // writing) or the file 0400 (read only).
        if (setup.startsWith(u"readonly"_s)) {
            // Root ignores file modes, so without a user namespace the refusal cannot be produced
            // and the row is skipped.
            if (::geteuid() == 0 && !canUnshare(CLONE_NEWUSER))
                QSKIP("running as root without user namespaces: permissions cannot be shown");
            unprivileged = true;
            QProcess made;
            made.start(QStringLiteral(SHOP_SERVER_EXE), {u"has-admin"_s, u"--db"_s, database});
            QVERIFY(made.waitForFinished(10000));
            const QString target = setup == u"readonly-folder"_s ? folder : database;
            QVERIFY(::chmod(QFile::encodeName(target).constData(),
                            setup == u"readonly-folder"_s ? 0500 : 0400) == 0);
        }
        // The parent folder "gone" is never made.
        if (setup == u"missing-folder"_s)
            database = dir.filePath(u"gone/shop.sqlite"_s);

        // The constructor has already waited for the start, so restoring 0700 on the next line
        // cannot change its outcome; it lets QTemporaryDir remove the folder.
        Server server({u"--db"_s, database, u"--port"_s, u"0"_s}, unprivileged);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QCOMPARE(server.listening(), starts);
        // A start is only counted as good if it also takes a write and answers 200.
        if (starts) {
            QNetworkAccessManager net;
            QCOMPARE(addClient(net, server.url(), u"Samir"_s), 200);
            return;
        }
        const QString said = server.errors();
        // Every refusal row expects exit code 3.
        QCOMPARE(server.process().exitCode(), 3);
        QVERIFY2(said.contains(reason), qPrintable(said));
        // Only the symlink row may blame the lock, so a permission or path problem is never
        // reported as "in use".
        QVERIFY2(!said.contains(u"in use"_s) || reason == u"in use"_s, qPrintable(said));
    }

    // A server in a container is pid 1, where a signal without a handler is ignored: SIGTERM
    // still stops it cleanly, and the lock is free for the next start.
    void pidOneStopsOnSigterm()
    {
        // Needs both a kernel that allows new PID namespaces and the unshare tool to run the
        // server inside one.
        if (!canUnshare(CLONE_NEWPID) || QStandardPaths::findExecutable(u"unshare"_s).isEmpty())
            QSKIP("no new PID namespace on this machine");
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        // The QProcess runs the unshare tool, and --fork puts the server in a child, so the
        // QProcess pid is not the server's pid.
        Server server({u"--db"_s, database, u"--port"_s, u"0"_s}, false,
                      QStandardPaths::findExecutable(u"unshare"_s));
        QVERIFY2(server.listening(), server.process().readAllStandardError().constData());
        QNetworkAccessManager net;
        QCOMPARE(addClient(net, server.url(), u"Nadia"_s), 200);
        // The kernel names the holder of the lock, in our own PID namespace.
        DatabaseLock taken(database);
        QVERIFY(!taken.held());
        QVERIFY(taken.holder() > 1);
        // Signals the server itself rather than the unshare tool; the tool exits with its child,
        // which the wait below observes.
        QVERIFY(::kill(taken.holder(), SIGTERM) == 0);
        QVERIFY(server.process().waitForFinished(10000));
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process().exitCode(), 0);
        // After the stop the lock can be taken at once; the temporary releases it again at the end
        // of the statement.
        QVERIFY(DatabaseLock(database).held());
        QCOMPARE(clientsIn(database), QStringList{u"Nadia"_s});
    }

    // SIGTERM while a till is still taking a large answer: the server sends it whole, says it
    // does, and only then stops.
    void sigtermSendsTheAnswersUnderWay()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        Server server({u"--db"_s, database, u"--port"_s, u"0"_s});
        QVERIFY(server.listening());
        QNetworkAccessManager net;
        // Four fields of 60000 characters make each client about 240000 characters; 24 clients
        // make an answer of about 5.76 million, far beyond the 4096-byte receive buffer, so
        // sending is still under way when SIGTERM lands.
        constexpr int kClients = 24;
        QString large;
        for (const QString& key : {u"NIF"_s, u"NIS"_s, u"RCN"_s, u"adrasse"_s})
            large += u"&%1=%2"_s.arg(key, QString(60000, u'x'));
        for (int i = 0; i < kClients; ++i)
            QCOMPARE(addClient(net, server.url(), u"C%1"_s.arg(i) + large), 200);
        const int fd = slowClient(quint16(QUrl(server.url()).port()));
        // The guard closes the socket on every return, a failed QVERIFY included.
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        const QByteArray request = "GET /torvane/client.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Connection: close\r\n\r\n";
        ::send(fd, request.constData(), size_t(request.size()), 0);
        // Waits for the first byte of the answer without taking it, so the answer has started
        // before the signal is sent.
        QVERIFY(QTest::qWaitFor(
            [fd] {
                char c = 0;
                return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
            },
            10000));
        QVERIFY(::kill(pid_t(server.process().processId()), SIGTERM) == 0);
        QString said;
        // readAllStandardError consumes what it reads, so each poll adds to `said` rather than
        // replacing it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += QString::fromUtf8(server.process().readAllStandardError());
                return said.contains(u"stopping"_s);
            },
            10000));
        QByteArray in;
        // Reading keeps the small window moving; waiting up to 30 s until the server closes shows
        // it finished the answer before stopping.
        QVERIFY(QTest::qWaitFor([&] { return closedAfterReading(fd, in); }, 30000));
        // The body follows the blank line after the headers and must be a JSON array of one row
        // per client added.
        const qsizetype end = in.indexOf("\r\n\r\n");
        QVERIFY(end > 0);
        const QJsonArray rows = QJsonDocument::fromJson(in.mid(end + 4)).array();
        QCOMPARE(rows.size(), kClients);
        QVERIFY(server.process().waitForFinished(10000));
        QCOMPARE(server.process().exitCode(), 0);
        // Adds what the server wrote between "stopping" and its exit.
        said += QString::fromUtf8(server.process().readAllStandardError());
        QVERIFY2(said.contains(u"answer(s) under way"_s), qPrintable(said));
    }

    // SIGTERM in the middle of a burst of writes: every write the server acknowledged is in the
    // database file, the log folded into it, the server gone with 0 and its lock free.
    void sigtermMidBurstLosesNothing()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        Server server({u"--db"_s, database, u"--port"_s, u"0"_s});
        QVERIFY(server.listening());
        QNetworkAccessManager net;
        QStringList acknowledged;
        int sent = 0;
        int answered = 0;
        // A self-passing recursive lambda: each finished reply posts the next request, so each of
        // the four writers keeps one request in flight; sent counts requests made, answered counts
        // replies finished.
        const auto post = [&](auto&& self) -> void {
            const QString name = u"C%1"_s.arg(sent++);
            QNetworkRequest request(QUrl(server.url() + u"/torvane/addclient.php"_s));
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              "application/x-www-form-urlencoded");
            QNetworkReply* reply = net.post(request, "nom=" + name.toUtf8() + "&telephone=0");
            // The reply is the context object, so the connection ends with it; deleteLater inside
            // its own finished handler is allowed.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, name, self] {
                ++answered;
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                    acknowledged << name;
                reply->deleteLater();
                // The chain ends at the first error, as once the server stops replies fail, or
                // after 100000 posts.
                if (reply->error() == QNetworkReply::NoError && sent < 100000)
                    self(self);
            });
        };
        for (int writer = 0; writer < 4; ++writer)
            post(post);
        // At least 40 acknowledged writes before the signal, so it lands in the middle of the
        // burst.
        QVERIFY(QTest::qWaitFor([&] { return acknowledged.size() >= 40; }, 20000));
        QVERIFY(::kill(pid_t(server.process().processId()), SIGTERM) == 0);
        QVERIFY(server.process().waitForFinished(10000));
        // Waits until every request made has ended either way, so the acknowledged list is final
        // before it is checked.
        QVERIFY(QTest::qWaitFor([&] { return answered == sent; }, 10000));
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process().exitCode(), 0);
        QVERIFY(DatabaseLock(database).held());
        // A -wal file of size 0, or one that is absent, which QFileInfo also reports as 0, shows
        // the log was checkpointed into the database file.
        QVERIFY(QFileInfo(database + u"-wal"_s).size() == 0);
        const QStringList stored = clientsIn(database);
        // Only acknowledged names must be stored; a write cut off by the stop may or may not be
        // there.
        for (const QString& name : std::as_const(acknowledged))
            QVERIFY2(stored.contains(name), qPrintable(name + u" was acknowledged, not stored"_s));
    }

    // A database of another schema is never opened for service.
    void anotherSchemaIsRefusedAtStart_data()
    {
        // change is SQL applied to a freshly made database; reason is text the refusal must
        // contain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a newer schema version") << "UPDATE `schema_version` SET `version` = 999"
                                                << "schema version 999, newer";
        QTest::newRow("our table, other columns")
            << "ALTER TABLE `clients` RENAME COLUMN `nom` TO `name`"
            << "the table clients";
        QTest::newRow("a version table of other columns")
            << "ALTER TABLE `schema_version` RENAME COLUMN `version` TO `v`"
            << "the table schema_version";
    }
    void anotherSchemaIsRefusedAtStart()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        QProcess made;
        // The has-admin run makes the database file the change is then applied to.
        made.start(QStringLiteral(SHOP_SERVER_EXE), {u"has-admin"_s, u"--db"_s, database});
        QVERIFY(made.waitForFinished(10000));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec(change), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(u"change"_s);
        Server server({u"--db"_s, database, u"--port"_s, u"0"_s});
        // No service at all: the server must not listen, and its standard error names what it
        // found.
        QVERIFY(!server.listening());
        const QString said = server.errors();
        QVERIFY2(said.contains(reason), qPrintable(said));
    }

    // A database made before sale lines and credit rows could name each other (schema 4)
    // opens, gains the columns ("" on its rows) and keeps every value it held; one stopped
    // half way through the step (one column added) opens too.
    void previousSchemaIsBroughtUpToDate_data()
    {
        // halfWay leaves sale_lines.rendu in place, as if the upgrade step had added that column
        // and stopped.
        QTest::addColumn<bool>("halfWay");
        QTest::newRow("schema 4") << false;
        QTest::newRow("the step stopped half way") << true;
    }
    void previousSchemaIsBroughtUpToDate()
    {
        QFETCH(bool, halfWay);
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        QProcess made;
        made.start(QStringLiteral(SHOP_SERVER_EXE), {u"has-admin"_s, u"--db"_s, database});
        QVERIFY(made.waitForFinished(10000));
        // QVERIFY in this lambda returns only from the lambda; its handle goes at the lambda's
        // end, while the "change" connection stays registered until removeDatabase.
        const auto run = [&](const QStringList& statements) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
            db.setDatabaseName(database);
            QVERIFY(db.open());
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(sql), qPrintable(sql + u": "_s + q.lastError().text()));
            }
        };
        // Back to schema 4, with a sale line and a credit row of then.
        QStringList back;
        // Drops rendu and credit from sale_lines, or only credit when half way.
        for (const QString& c : {u"rendu"_s, u"credit"_s})
            if (!halfWay || c != u"rendu"_s)
                back << u"ALTER TABLE `sale_lines` DROP COLUMN `"_s + c + u'`';
        // Five columns are dropped from credit_rows to match schema 4.
        for (const QString& c : {u"codebar"_s, u"taille"_s, u"prixi"_s, u"rendu"_s, u"etat"_s})
            back << u"ALTER TABLE `credit_rows` DROP COLUMN `"_s + c + u'`';
        back << u"UPDATE `schema_version` SET `version` = 4"_s;
        QString saleColumns =
            u"`id`, `nomproduit`, `prixg`, `prixt`, `prixbene`, `prixbene2`, "
            "`prixg2`, `codebar`, `time`, `unm`, `user`, `taille`, `numbon`, "
            "`verssement`, `cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, "
            "`date`, `mois`, `yearr`, `etat`"_s;
        QString saleValues = u"'7', 'Jean', '2000', '3000', '1000', '0', '0', '613', 't', '1', "
                             "'Amal', 'M', '55', '400', '3000', '0', '1', 'c', 'x', "
                             "'2026-03-01 10:00:00', '2026-03-01', '2026-03', '2026', 'treu'"_s;
        // Half way, the kept rendu column gets an empty value in the old sale line.
        if (halfWay) {
            saleColumns += u", `rendu`"_s;
            saleValues += u", ''"_s;
        }
        back << u"INSERT INTO `sale_lines` ("_s + saleColumns + u") VALUES ("_s + saleValues + u')';
        back << u"INSERT INTO `credit_rows` (`nom`, `prenom`, `card`, `telephone`, `nomproduit`, "
                "`qt`, `prixt`, `prixg`, `prixbene`, `cridii`, `numbon`, `date`, `mois`, `year`, "
                "`datecridi`) VALUES ('Karim', '', '', 'Karim', 'Jean', '1', '3000', '2000', "
                "'1000', '1000', '55', '2026-03-01', '2026-03', '2026', '2026-03-02')"_s;
        run(back);
        QSqlDatabase::removeDatabase(u"change"_s);
        {
            // The block ends the server by its destructor; the checks below rely on the upgrade
            // being written by the time it listens.
            Server server({u"--db"_s, database, u"--port"_s, u"0"_s});
            QVERIFY2(server.listening(), qPrintable(server.errors()));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"read"_s);
        db.setDatabaseName(database);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT MAX(`version`) FROM `schema_version`"_s) && q.next());
            // The version table must now show the current schema version.
            QCOMPARE(q.value(0).toInt(), shop::server::kSchemaVersion);
            QVERIFY(
                q.exec(
                    u"SELECT `prixt`, `verssement`, `cridi`, `rendu`, `credit` FROM `sale_lines`"_s) &&
                q.next());
            // The old price, payment and credit values are kept, while the two new columns read
            // "".
            QCOMPARE(q.value(0).toString(), u"3000"_s);
            QCOMPARE(q.value(1).toString(), u"400"_s);
            QCOMPARE(q.value(2).toString(), u"3000"_s);
            QCOMPARE(q.value(3).toString(), u""_s);
            QCOMPARE(q.value(4).toString(), u""_s);
            QVERIFY(
                q.exec(
                    u"SELECT `prixt`, `cridii`, `codebar`, `taille`, `etat` FROM `credit_rows`"_s) &&
                q.next());
            QCOMPARE(q.value(0).toString(), u"3000"_s);
            QCOMPARE(q.value(1).toString(), u"1000"_s);
            // Indices 2 to 4 are codebar, taille and etat, the added columns, each "" on the old
            // row.
            for (int i = 2; i < 5; ++i)
                QCOMPARE(q.value(i).toString(), u""_s);
        }
        db.close();
        // Replacing the handle with an empty one drops the last reference, so removeDatabase finds
        // the connection unused.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"read"_s);
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(Lifecycle)
#include "tst_lifecycle.moc"
