// Users and the login log, and the add-user / has-admin commands of shop-server.
#include "schema.h"
#include "server_fixture.h"
#include "users.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

// A fixed Argon2id-format string; the endpoints store mot_de_pass as posted, so it must read back
// byte for byte.
const QString kHash =
    u"$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$RdescudvJCsgt3ub+b+dWRWJTmaaJObG"_s;

// Only card varies between calls; no role is posted, which is why rows read back with an empty
// role.
Pairs newUser(const QString& card)
{
    return {{u"nom"_s, u"Benali"_s},
            {u"prenom"_s, u"Sara"_s},
            {u"date"_s, u"12/05/1990"_s},
            {u"card"_s, card},
            {u"mot_de_pass"_s, kHash}};
}

} // namespace

class Users : public QObject
{
    Q_OBJECT
    ServerFixture f;
    // Holds cli.sqlite for the SQLite backend; init deletes that file so every command-line test
    // starts without users.
    QTemporaryDir m_dir;

    // The database the command line works on: the shared MariaDB one, or a SQLite file.
    QString cliDatabase() const
    {
        // On MariaDB the command line shares the fixture's database, so the "has-admin returns 1"
        // checks depend on the fixture leaving that database without an administrator.
        return f.mariadb() ? f.databaseLocation() : m_dir.filePath(u"cli.sqlite"_s);
    }
    int runServer(const QStringList& args, const QString& password, bool setPassword,
                  QByteArray* err = nullptr)
    {
        // The inherited SHOP_ADMIN_PASSWORD is removed so setPassword alone decides whether the
        // child sees one; stdin is closed so a password prompt cannot wait for input. Timeout
        // after 30 s or a crash both give -1, which no expected exit code uses.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"SHOP_ADMIN_PASSWORD"_s);
        if (setPassword)
            env.insert(u"SHOP_ADMIN_PASSWORD"_s, password);
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(SHOP_SERVER_EXE), args + QStringList{u"--db"_s, cliDatabase()});
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            return -1;
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Opens its own connection to the command line's database; rows are ordered by id_user, and
    // the column order fixes the indexes used later (5 is the password hash).
    QList<QStringList> cliUsers()
    {
        auto db = shop::server::Database::open(cliDatabase());
        QList<QStringList> out;
        QSqlQuery q = db->exec(u"SELECT `nom`, `prenom`, `date`, `card`, `role`, `mot_de_pass` "
                               "FROM `users` ORDER BY `id_user`"_s);
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
        return out;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // libsodium must be initialised before addUserCommand calls crypto_pwhash_str_verify.
        QVERIFY(sodium_init() >= 0);
    }
    void init()
    {
        f.start();
        QFile::remove(m_dir.filePath(u"cli.sqlite"_s));
    }
    void cleanup() { f.stop(); }

    void addedUserReadsBackAsPosted()
    {
        f.write(u"utulisateur.php"_s, newUser(u"0550111111"_s));
        // The JSON object's keys come back sorted, so the comparison below checks the exact set of
        // seven fields; id_user is sent as a string holding a positive integer.
        f.write(u"utulisateur.php"_s, newUser(u""_s)); // no checks: empty texts are kept
        const QJsonArray rows = f.rows(u"user.php"_s);
        QCOMPARE(rows.size(), 2);
        const QJsonObject u = rows.first().toObject();
        QCOMPARE(u.keys(), (QStringList{u"card"_s, u"date"_s, u"id_user"_s, u"mot_de_pass"_s,
                                        u"nom"_s, u"prenom"_s, u"role"_s}));
        QCOMPARE(u[u"mot_de_pass"_s].toString(), kHash);
        QCOMPARE(u[u"role"_s].toString(), u""_s);
        QCOMPARE(u[u"date"_s].toString(), u"12/05/1990"_s);
        QVERIFY(u[u"id_user"_s].toString().toLongLong() > 0);
        QCOMPARE(rows.at(1)[u"card"_s].toString(), u""_s);
    }

    void editKeepsTheRole()
    {
        // The user is created directly with role "plm"; the edit form below carries no role, so
        // the role surviving the edit is what is checked, and the password is stored exactly as
        // posted.
        const qint64 id = shop::server::addUser(
            f.db(), {u"Admin"_s, u"Chef"_s, u""_s, u"0550999999"_s, kHash, u"plm"_s});
        f.write(u"modefie_user.php"_s, {{u"nom"_s, u"Admin2"_s},
                                        {u"prenom"_s, u""_s},
                                        {u"date"_s, u"1980"_s},
                                        {u"card"_s, u"0661"_s},
                                        {u"mot_de_pass"_s, u"plain"_s},
                                        {u"id_user"_s, QString::number(id)}});
        const QJsonObject u = f.rows(u"user.php"_s).first().toObject();
        QCOMPARE(u[u"nom"_s].toString(), u"Admin2"_s);
        QCOMPARE(u[u"prenom"_s].toString(), u""_s);
        QCOMPARE(u[u"date"_s].toString(), u"1980"_s);
        QCOMPARE(u[u"card"_s].toString(), u"0661"_s);
        QCOMPARE(u[u"mot_de_pass"_s].toString(), u"plain"_s);
        QCOMPARE(u[u"role"_s].toString(), u"plm"_s);
    }

    void deleteOneUser()
    {
        f.write(u"utulisateur.php"_s, newUser(u"a"_s));
        f.write(u"utulisateur.php"_s, newUser(u"b"_s));
        // Deletes whichever row user.php lists first, the user with card "a", leaving only "b".
        f.write(u"supuser.php"_s,
                {{u"id_user"_s, f.rows(u"user.php"_s).first()[u"id_user"_s].toString()}});
        QCOMPARE(column(f.rows(u"user.php"_s), u"card"_s), QStringList{u"b"_s});
    }

    // The log keeps the day of each login, one row per post.
    void loginLog()
    {
        const Pairs login{
            {u"nom"_s, u"Benali"_s}, {u"prenom"_s, u"Sara"_s}, {u"card"_s, u"0550"_s}};
        f.write(u"historique.php"_s, login);
        f.write(u"historique.php"_s, login);
        // The first two rows expect the day before this new clock value, so the fixture's starting
        // clock falls on that earlier day; the log rows carry only nom, prenom, date and card.
        f.setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 5)));
        f.write(u"historique.php"_s, login);
        const QJsonArray rows = f.rows(u"show.php"_s);
        QCOMPARE(column(rows, u"date"_s),
                 (QStringList{u"2026-03-15"_s, u"2026-03-15"_s, u"2026-03-16"_s}));
        QCOMPARE(rows.first().toObject(), (QJsonObject{{u"nom"_s, u"Benali"_s},
                                                       {u"prenom"_s, u"Sara"_s},
                                                       {u"date"_s, u"2026-03-15"_s},
                                                       {u"card"_s, u"0550"_s}}));
    }

    // role is "plm" for an administrator, empty for a plain user and "-" when no user may exist;
    // refused input exits with 2.
    void addUserCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("setPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("role"); // of the one user created; "-" when none
        const QStringList who{u"--card"_s, u"0550 12"_s,  u"--nom"_s,
                              u"Haddad"_s, u"--prenom"_s, u"Lina"_s};
        QTest::newRow("administrator") << QStringList{u"add-user"_s, u"--admin"_s} + who << true
                                       << u"s3cret pass"_s << 0 << u"plm"_s;
        QTest::newRow("plain user")
            << QStringList{u"add-user"_s} + who << true << u"pw"_s << 0 << u""_s;
        QTest::newRow("no password and no terminal")
            << QStringList{u"add-user"_s, u"--admin"_s} + who << false << u""_s << 2 << u"-"_s;
        QTest::newRow("empty password")
            << QStringList{u"add-user"_s, u"--admin"_s} + who << true << u""_s << 2 << u"-"_s;
        QTest::newRow("no phone") << QStringList{u"add-user"_s, u"--admin"_s,  u"--nom"_s,
                                                 u"H"_s,        u"--prenom"_s, u"L"_s}
                                  << true << u"pw"_s << 2 << u"-"_s;
    }
    void addUserCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, setPassword);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, role);
        // has-admin answers 1 while no administrator exists and 0 once one does, so it is checked
        // both before and after the command.
        QCOMPARE(runServer({u"has-admin"_s}, {}, false), 1);
        QCOMPARE(runServer(args, password, setPassword), exitCode);
        const QList<QStringList> users = cliUsers();
        QCOMPARE(runServer({u"has-admin"_s}, {}, false), role == u"plm"_s ? 0 : 1);
        if (role == u"-"_s) {
            QVERIFY(users.isEmpty());
            return;
        }
        QCOMPARE(users.size(), 1);
        const QStringList u = users.first();
        // The date column stays empty because the command takes no date, and the phone is kept
        // with its space.
        QCOMPARE(u.mid(0, 5), (QStringList{u"Haddad"_s, u"Lina"_s, u""_s, u"0550 12"_s, role}));
        // An Argon2id hash of the password, never the password itself.
        const QByteArray hash = u[5].toLatin1();
        QVERIFY(hash.startsWith("$argon2id$"));
        const QByteArray pw = password.toUtf8();
        QCOMPARE(crypto_pwhash_str_verify(hash.constData(), pw.constData(), size_t(pw.size())), 0);
        QVERIFY(crypto_pwhash_str_verify(hash.constData(), "other", 5) != 0);
    }

    void newerDatabaseIsRefused()
    {
        // Running has-admin first makes the command line create the schema, so the version row
        // exists to be raised by one.
        QCOMPARE(runServer({u"has-admin"_s}, {}, false), 1);
        {
            auto db = shop::server::Database::open(cliDatabase());
            db->exec(u"UPDATE `schema_version` SET `version` = ?"_s,
                     {shop::server::schemaVersion() + 1});
        }
        QByteArray err;
        const int code = runServer({u"has-admin"_s}, {}, false, &err);
        QVERIFY_THROWS_EXCEPTION(shop::server::StartupError,
                                 shop::server::Database::open(cliDatabase()));
        // The version is restored on MariaDB before the assertions below, since a failing QCOMPARE
        // returns early and would leave the shared database refused by every later test.
        if (f.mariadb()) // leave the shared test database usable
            f.db().exec(u"UPDATE `schema_version` SET `version` = ?"_s,
                        {shop::server::schemaVersion()});
        QCOMPARE(code, 3);
        QVERIFY2(err.contains("newer"), err.constData());
    }
};

QTEST_GUILESS_MAIN(Users)
#include "tst_users.moc"
