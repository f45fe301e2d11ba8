// An import handed to a running shop-server, and what a careless or hostile hand can do to it:
// a symbolic link planted at one of the names it goes through, a SIGHUP the moment the lock is
// taken, a SIGTERM with the import's SIGHUP, a second lock in the same process.
#include "database/database_lock.h"
#include "database/database_place.h"
#include "database/schema_tables.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace shop::server;

namespace {

int modeOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool isLink(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString sqlite(const QString& path, const QString& sql)
{
    QString answer = u"<error>"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"look"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                answer = q.next() ? q.value(0).toString() : QString();
        }
    }
    QSqlDatabase::removeDatabase(u"look"_s);
    return answer;
}

// A shop database at `path` (made by shop-server itself) holding one client `name`.
void makeShop(const QString& path, const QString& name)
{
    QProcess made;
    made.start(QStringLiteral(SHOP_SERVER_EXE), {u"has-admin"_s, u"--db"_s, path});
    QVERIFY(made.waitForFinished(10000));
    QCOMPARE(sqlite(path, u"INSERT INTO `clients` (`nom`, `numtelephone`, `NIF`, `NIS`, `RCN`, "
                          "`adrasse`) VALUES ('%1', '0', '', '', '', '')"_s.arg(name)),
             QString());
}

// Adds an administrator to the shop database at `path`.
void addUser(const QString& path, const QString& phone)
{
    QProcess added;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SHOP_ADMIN_PASSWORD"_s, u"secret-1234"_s);
    added.setProcessEnvironment(env);
    added.start(QStringLiteral(SHOP_SERVER_EXE),
                {u"add-user"_s, u"--admin"_s, u"--card"_s, phone, u"--nom"_s, u"N"_s, u"--prenom"_s,
                 u"P"_s, u"--db"_s, path});
    QVERIFY(added.waitForFinished(10000));
    QVERIFY2(added.exitCode() == 0, added.readAllStandardError().constData());
}

// Whether the files at `a` and `b` are one (the same inode).
// The process a tracer `tracer` runs, or 0.
pid_t traceeOf(pid_t tracer)
{
    QFile children(u"/proc/%1/task/%1/children"_s.arg(tracer));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(children.readAll().split(' ').value(0).trimmed().toInt());
}

bool sameInode(const QString& a, const QString& b)
{
    struct stat first {
    };
    struct stat second {
    };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether some holder has the lock file `lock` now (a classic or an open-file-description
// lock alike), seen without taking it.
bool lockedNow(const QString& lock)
{
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

class Server
{
public:
    explicit Server(const QString& database)
    {
        m_process.start(QStringLiteral(SHOP_SERVER_EXE),
                        {u"--db"_s, database, u"--port"_s, u"0"_s});
    }
    // Run under `wrapper` (a tracer, say), which ends with it.
    Server(const QString& database, const QStringList& wrapper)
    {
        m_process.start(wrapper.first(),
                        wrapper.mid(1) + QStringList{QStringLiteral(SHOP_SERVER_EXE), u"--db"_s,
                                                     database, u"--port"_s, u"0"_s});
    }
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for its "listening on" line.
    bool listening()
    {
        (void)QTest::qWaitFor(
            [&] {
                const QRegularExpressionMatch m =
                    QRegularExpression(u"listening on (\\S+)"_s)
                        .match(QString::fromUtf8(m_process.peek(4096)));
                m_url = m.captured(1);
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            20000);
        return !m_url.isEmpty();
    }
    pid_t pid() const { return pid_t(m_process.processId()); }
    QProcess& process() { return m_process; }
    // The clients it serves, joined by commas, or "<failed>".
    QString clients()
    {
        QNetworkAccessManager net;
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(m_url + u"/torvane/client.php"_s)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return u"<failed>"_s;
        const QByteArray body = reply->readAll();
        delete reply;
        QStringList names;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(u"\"nom\":\"([^\"]*)\""_s).globalMatch(QString::fromUtf8(body)))
            names << m.captured(1);
        return names.join(u',');
    }

private:
    QProcess m_process;
    QString m_url;
};

} // namespace

class Import : public QObject
{
    Q_OBJECT

private slots:
    // A link planted at the incoming name is refused: the server answers why, at once, the
    // file it leads to keeps its mode and its place, and the served database stays served.
    void aLinkAtTheIncomingNameIsRefused()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"served"_s);
        const QString other = dir.filePath(u"other.sqlite"_s);
        makeShop(other, u"elsewhere"_s);
        QVERIFY(::chmod(QFile::encodeName(other).constData(), 0644) == 0);
        Server server(database);
        QVERIFY(server.listening());
        QVERIFY(QFile::link(other, incomingFileOf(database)));
        QVERIFY(::kill(server.pid(), SIGHUP) == 0);
        std::optional<ImportResult> result;
        QVERIFY(QTest::qWaitFor([&] { return bool(result = readImportResult(database)); }, 10000));
        QVERIFY(!result->ok);
        QCOMPARE(modeOf(other), 0644);
        QVERIFY(!isLink(database));
        QVERIFY(!QFileInfo::exists(incomingFileOf(database)) && !isLink(incomingFileOf(database)));
        QCOMPARE(sqlite(other, u"SELECT `nom` FROM `clients`"_s), u"elsewhere"_s);
        QCOMPARE(server.clients(), u"served"_s);
    }

    // A link planted at the live name while a server runs (its file moved away) leaves the
    // lock where it was: a second server on that name is refused, and none shares a file.
    void aLinkAtTheLiveNameLeavesTheLockWhereItWas()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"served"_s);
        const QString other = dir.filePath(u"other.sqlite"_s);
        makeShop(other, u"elsewhere"_s);
        Server first(database);
        QVERIFY(first.listening());
        QVERIFY(QFile::rename(database, dir.filePath(u"moved.sqlite"_s)));
        // The link is made beside it and renamed over the name in one step: the running server
        // may open its name again meanwhile (and make an empty file there).
        const QString planted = dir.filePath(u"planted.sqlite"_s);
        QVERIFY(QFile::link(other, planted));
        QVERIFY(::rename(QFile::encodeName(planted).constData(),
                         QFile::encodeName(database).constData()) == 0);
        Server second(database);
        QVERIFY(!second.listening());
        QCOMPARE(second.process().exitCode(), 3);
        QVERIFY(QString::fromUtf8(second.process().readAllStandardError()).contains(u"in use"_s));
    }

    // Placing only ever renames regular files: a link at the incoming or live name is
    // refused, leaving everything as it was; one at the backup's name is neither followed
    // nor replaced.
    void placingRefusesLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("incoming") << "incoming";
        QTest::newRow("live") << "live";
        QTest::newRow("backup") << "backup";
    }
    void placingRefusesLinks()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        const QString incoming = incomingFileOf(database);
        const QString outside = dir.filePath(u"outside.sqlite"_s);
        makeShop(outside, u"outside"_s);
        QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0644) == 0);
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
        const QString backup = database + u".backup-20260301-100000"_s;
        if (planted == u"live"_s)
            QVERIFY(QFile::link(outside, database));
        else
            makeShop(database, u"live"_s);
        if (planted == u"incoming"_s)
            QVERIFY(QFile::link(outside, incoming));
        else
            makeShop(incoming, u"incoming"_s);
        if (planted == u"backup"_s)
            QVERIFY(QFile::link(outside, backup));
        const Placed placed = placeDatabase(incoming, database, now);
        QCOMPARE(modeOf(outside), 0644);
        QCOMPARE(sqlite(outside, u"SELECT `nom` FROM `clients`"_s), u"outside"_s);
        if (planted == u"backup"_s) {
            QVERIFY2(placed.error.isEmpty(), qPrintable(placed.error));
            QVERIFY(isLink(backup));
            QVERIFY(placed.backup != backup && !isLink(placed.backup));
            QCOMPARE(sqlite(placed.backup, u"SELECT `nom` FROM `clients`"_s), u"live"_s);
            QCOMPARE(sqlite(database, u"SELECT `nom` FROM `clients`"_s), u"incoming"_s);
            return;
        }
        QVERIFY(!placed.error.isEmpty());
        QVERIFY(placed.backup.isEmpty());
        QCOMPARE(isLink(database), planted == u"live"_s);
        QCOMPARE(isLink(incoming), planted == u"incoming"_s);
        QVERIFY(
            QDir(dir.path()).entryList({u"*.backup-*"_s}, QDir::Files | QDir::System).isEmpty());
    }

    // The importer signals whoever holds the lock, at once: a SIGHUP in the first moment
    // after the lock is taken finds the handlers in place, and the server goes on to serve.
    void aSighupJustAfterTheLockIsTakenEndsNothing()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"served"_s);
        for (int round = 0; round < 5; ++round) {
            Server server(database);
            QElapsedTimer waited;
            waited.start();
            while (!lockedNow(database + u".lock"_s) && !waited.hasExpired(20000) &&
                   server.process().state() != QProcess::NotRunning)
                QThread::usleep(50);
            QVERIFY(::kill(server.pid(), SIGHUP) == 0);
            QVERIFY2(server.listening(),
                     qPrintable(u"round %1: %2"_s.arg(round).arg(
                         QString::fromUtf8(server.process().readAllStandardError()))));
            QCOMPARE(server.clients(), u"served"_s);
        }
    }

    // SIGTERM, then the import's SIGHUP before the server has ended: the import is told at
    // once that it did not happen, the incoming file is gone and the database is as it was.
    void aSigtermWithTheImportsSighupSaysTheImportDidNotHappen()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"served"_s);
        Server server(database);
        QVERIFY(server.listening());
        makeShop(incomingFileOf(database), u"imported"_s);
        // The SIGHUP follows once the stop has begun (sent at once, the kernel may hand the
        // SIGHUP over first, and the import is then taken before the stop, as it should be).
        server.process().setReadChannel(QProcess::StandardError);
        QVERIFY(::kill(server.pid(), SIGTERM) == 0);
        QByteArray said;
        QVERIFY(QTest::qWaitFor(
            [&] {
                server.process().waitForReadyRead(5);
                said += server.process().readAllStandardError();
                return said.contains("stopping");
            },
            5000));
        QVERIFY(::kill(server.pid(), SIGHUP) == 0);
        QVERIFY(server.process().waitForFinished(10000));
        QCOMPARE(server.process().exitCode(), 0);
        const std::optional<ImportResult> result = readImportResult(database);
        QVERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY(result->stopping);
        QVERIFY(!QFileInfo::exists(incomingFileOf(database)));
        QCOMPARE(sqlite(database, u"SELECT `nom` FROM `clients`"_s), u"served"_s);
    }

    // A server killed at any step of taking an import in (the kill injected at that system
    // call, the call not made) starts again on the old database or on the new one, with its
    // users, never on an empty one; no backup is left that is only the live file's second name.
    void aKillAtEachStepOfTheSwapLeavesADatabaseWithItsUsers_data()
    {
        QTest::addColumn<QString>("syscalls");
        QTest::addColumn<int>("when");
        QTest::addColumn<bool>("killed"); // whether the swap makes that call at all
        // Each system call is counted on its own, in the thread that makes it.
        QTest::newRow("syncing the incoming file") << u"fsync"_s << 1 << true;
        QTest::newRow("folding the old database's log") << u"fdatasync"_s << 1 << true;
        QTest::newRow("ending the fold") << u"fdatasync"_s << 4 << true;
        QTest::newRow("keeping the old database as a second name") << u"link"_s << 1 << true;
        QTest::newRow("syncing the folder after it") << u"fsync"_s << 2 << true;
        QTest::newRow("renaming the incoming file over the live one")
            << u"rename,renameat,renameat2"_s << 1 << true;
        QTest::newRow("a second rename (where a swap of two renames had its gap)")
            << u"rename,renameat,renameat2"_s << 2 << false;
        QTest::newRow("syncing the folder after the rename") << u"fsync"_s << 3 << true;
        QTest::newRow("writing the answer") << u"linkat"_s << 1 << true;
    }
    void aKillAtEachStepOfTheSwapLeavesADatabaseWithItsUsers()
    {
        QFETCH(QString, syscalls);
        QFETCH(int, when);
        QFETCH(bool, killed);
        const QString strace = QStandardPaths::findExecutable(u"strace"_s);
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"served"_s);
        addUser(database, u"0550000001"_s);
        const QString imported = dir.filePath(u"imported.sqlite"_s);
        makeShop(imported, u"imported"_s);
        addUser(imported, u"0550000002"_s);
        {
            // Only the thread taking the import in is counted: the first thread traced.
            Server server(database, {strace, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                     u"trace="_s + syscalls, u"-e"_s,
                                     u"inject=%1:signal=KILL:when=%2"_s.arg(syscalls).arg(when)});
            if (!server.listening())
                QSKIP("shop-server cannot be traced here");
            QCOMPARE(server.clients(), u"served"_s);
            QVERIFY(QFile::copy(imported, incomingFileOf(database)));
            const pid_t traced = traceeOf(server.pid());
            QVERIFY(traced > 0);
            QVERIFY(::kill(traced, SIGHUP) == 0);
            // Killed, or done with the import.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return server.process().state() == QProcess::NotRunning ||
                           readImportResult(database).has_value();
                },
                20000));
            // A server that went through is ended too (the tracer's end would only let it go).
            const bool answered = readImportResult(database).has_value();
            ::kill(traced, SIGKILL);
            QCOMPARE(!answered, killed);
            QVERIFY(QTest::qWaitFor([&] { return !lockedNow(database + u".lock"_s); }, 10000));
        }
        Server again(database);
        QVERIFY2(again.listening(), again.process().readAllStandardError().constData());
        const QString served = again.clients();
        QVERIFY2(served == u"served"_s || served == u"imported"_s, qPrintable(served));
        QCOMPARE(sqlite(database, u"SELECT COUNT(*) FROM `users`"_s), u"1"_s);
        const QStringList kept =
            QDir(dir.path()).entryList({u"shop.sqlite.backup-*"_s}, QDir::Files);
        for (const QString& backup : kept)
            QVERIFY2(!sameInode(dir.filePath(backup), database), qPrintable(backup));
        // The database that gave way is kept whole.
        if (served == u"imported"_s) {
            QCOMPARE(kept.size(), 1);
            QCOMPARE(sqlite(dir.filePath(kept.first()), u"SELECT `nom` FROM `clients`"_s),
                     u"served"_s);
        }
    }

    // A start that finds no live database but the backups an import kept (an older program's
    // swap cut between its two renames) serves the newest backup, never an empty database.
    void aMissingLiveDatabaseTakesBackItsBackup()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(dir.filePath(u"shop.sqlite.backup-20260101-100000"_s), u"older"_s);
        makeShop(dir.filePath(u"shop.sqlite.backup-20260301-100000"_s), u"newest"_s);
        Server server(database);
        QVERIFY(server.listening());
        QCOMPARE(server.clients(), u"newest"_s);
        QVERIFY(QFileInfo::exists(dir.filePath(u"shop.sqlite.backup-20260101-100000"_s)));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"shop.sqlite.backup-20260301-100000"_s)));
    }

    // A connection that once failed (a rollback SQLite had already done after a full disk)
    // keeps that error: its tables are still read and checked, never refused for it. A server
    // that had met a full disk refused every import after it, and would not reopen.
    void anOldErrorOfTheConnectionIsNoSchemaProblem()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        makeShop(database, u"A"_s);
        std::optional<QString> problem = u"<not checked>"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"stale"_s);
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QVERIFY(!db.rollback());
            QVERIFY(db.lastError().isValid());
            problem = schemaProblem(db);
        }
        QSqlDatabase::removeDatabase(u"stale"_s);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
    }

    // Each lock is a holder of its own, in one process as in two: a second is refused, and
    // dropping it leaves the first held.
    void twoLocksInOneProcess()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.sqlite"_s);
        auto first = std::make_unique<DatabaseLock>(database);
        QVERIFY(first->held());
        {
            DatabaseLock second(database);
            QVERIFY(!second.held());
            QCOMPARE(second.failure(), DatabaseLock::Failure::InUse);
            QCOMPARE(second.holder(), ::getpid());
        }
        QVERIFY(lockedNow(database + u".lock"_s));
        // No server starts on it while the first is held.
        {
            Server server(database);
            QVERIFY(!server.listening());
            QCOMPARE(server.process().exitCode(), 3);
        }
        first.reset();
        QVERIFY(!lockedNow(database + u".lock"_s));
        QVERIFY(DatabaseLock(database).held());
    }
};

QTEST_GUILESS_MAIN(Import)
#include "tst_import.moc"
