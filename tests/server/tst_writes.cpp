// Writes that must land exactly once and whole: repeated writes with one idempotency key, values
// over the limit, a database connection that went away, and the database file's privacy.
#include "server_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace shop::server;
using Pairs = ServerFixture::Pairs;

namespace {

// The same client form is posted on each repeat, so only the Idempotency-Key decides whether a
// second row is stored.
const Pairs kClient{{u"nom"_s, u"Nadia"_s}, {u"telephone"_s, u"0550"_s}};

// Every group and other bit; a file or folder with any of them set fails the privacy checks.
QFileDevice::Permissions groupOrOther()
{
    return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
}

} // namespace

class Writes : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // A null key sends no header, while an empty non-null key sends the header with an empty
    // value, which the "empty key is no key" row expects to be treated like no key.
    ServerFixture::Reply postWithKey(const QString& endpoint, const Pairs& form,
                                     const QByteArray& key)
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!key.isNull())
            headers.append({"Idempotency-Key", key});
        return f.send("POST", u"/torvane/"_s + endpoint, ServerFixture::formBody(form),
                      "application/x-www-form-urlencoded", headers);
    }

    // Makes every insert of a sale line named "boom" fail inside its transaction.
    void failSaleLinesNamedBoom()
    {
        // The trigger text differs per dialect; cleanup drops it only on MariaDB.
        if (f.mariadb())
            f.db().exec(u"CREATE TRIGGER `boom` BEFORE INSERT ON `sale_lines` FOR EACH ROW "
                        "BEGIN IF NEW.`nomproduit` = 'boom' THEN SIGNAL SQLSTATE '45000' SET "
                        "MESSAGE_TEXT = 'boom'; END IF; END"_s);
        else
            f.db().exec(u"CREATE TRIGGER `boom` BEFORE INSERT ON `sale_lines` WHEN "
                        "NEW.`nomproduit` = 'boom' BEGIN SELECT RAISE(ABORT, 'boom'); END"_s);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup()
    {
        if (f.mariadb())
            f.db().exec(u"DROP TRIGGER IF EXISTS `boom`"_s);
        f.stop();
    }

    // Two posts with the same key store one row; different keys or no key store two.
    void repeatedWritesStoredOnce_data()
    {
        QTest::addColumn<QByteArray>("firstKey");
        QTest::addColumn<QByteArray>("secondKey");
        QTest::addColumn<int>("rows");
        QTest::newRow("same key") << "3f2a-0001"_ba
                                  << "3f2a-0001"_ba << 1;
        QTest::newRow("different keys") << "3f2a-0001"_ba
                                        << "3f2a-0002"_ba << 2;
        QTest::newRow("no key") << QByteArray() << QByteArray() << 2;
        QTest::newRow("empty key is no key") << ""_ba
                                             << ""_ba << 2;
    }
    void repeatedWritesStoredOnce()
    {
        QFETCH(QByteArray, firstKey);
        QFETCH(QByteArray, secondKey);
        QFETCH(int, rows);
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, firstKey).status, 200);
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, secondKey).status, 200);
        QCOMPARE(f.rows(u"client.php"_s).size(), rows);
    }

    // A key is kept long enough for any repeat (a day at least), and forgotten after: the
    // table holds the keys of the last days, not one row per write for ever.
    void keysForgottenByAge()
    {
        // Timeline: old-1 at 0 h, later-1 and a repeat of old-1 at 23 h (dropped as a repeat),
        // then new-1 on day 3; that write leaves only new-1, so keys 49 h old or older are gone by
        // then.
        const QDateTime start = f.now();
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, "old-1").status, 200);
        f.setNow(start.addSecs(23 * 3600));
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, "later-1").status, 200);
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, "old-1").status, 200);
        QCOMPARE(f.rows(u"client.php"_s).size(), 2); // repeated within the day: stored once
        f.setNow(start.addDays(3));
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, "new-1").status, 200);
        QSqlQuery left = f.db().exec(u"SELECT `idem_key` FROM `idempotency_keys`"_s);
        QStringList keys;
        while (left.next())
            keys << left.value(0).toString();
        QCOMPARE(keys, QStringList{u"new-1"_s});
    }

    void failedWriteDoesNotKeepItsKey()
    {
        // The trigger aborts the first insert with 500; the same key then stores the corrected
        // line, so a failed write kept no key, and the third post is dropped as a repeat.
        failSaleLinesNamedBoom();
        Pairs line{{u"id"_s, u"1"_s},    {u"nomproduit"_s, u"boom"_s}, {u"prixg"_s, u"1"_s},
                   {u"prixt"_s, u"2"_s}, {u"priixbini"_s, u"1"_s},     {u"time"_s, u"t"_s}};
        QCOMPARE(postWithKey(u"advente.php"_s, line, "k-1").status, 500);
        // Index 1 is the nomproduit pair; changing it removes the trigger's condition while
        // keeping the key.
        line[1].second = u"Huile"_s;
        QCOMPARE(postWithKey(u"advente.php"_s, line, "k-1").status, 200);
        QCOMPARE(postWithKey(u"advente.php"_s, line, "k-1").status, 200);
        QCOMPARE(column(f.rows(u"venteh.php"_s), u"nomproduit"_s), QStringList{u"Huile"_s});
    }

    // 256 bytes is already too long and a control byte is refused, both with 400; a key already
    // used on another endpoint answers 422.
    void keyRefusedWhenUnusable_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("status");
        QTest::newRow("too long") << QByteArray(256, 'k') << 400;
        QTest::newRow("not printable") << "k\x01"_ba << 400;
        QTest::newRow("used for another endpoint") << "k-used"_ba << 422;
    }
    void keyRefusedWhenUnusable()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        // historique.php is called only so "k-used" exists beforehand; the key under test is then
        // posted to addclient.php and no client row may appear for any row.
        QCOMPARE(postWithKey(u"historique.php"_s,
                             {{u"nom"_s, u"B"_s}, {u"prenom"_s, u"S"_s}, {u"card"_s, u"1"_s}},
                             "k-used")
                     .status,
                 200);
        QCOMPARE(postWithKey(u"addclient.php"_s, kClient, key).status, status);
        QCOMPARE(f.rows(u"client.php"_s).size(), 0);
    }

    // One limit per value on both databases, answered in our words; the largest value allowed
    // is stored whole.
    void valueLimit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("65,535 bytes") << QString(65535, u'a') << 200;
        QTest::newRow("65,535 bytes of Arabic") << QString(32767, u'ح') + u'a' << 200;
        QTest::newRow("65,536 bytes") << QString(65536, u'a') << 413;
        QTest::newRow("70,000 bytes") << QString(70000, u'a') << 413;
        QTest::newRow("70,000 bytes of Arabic") << QString(35000, u'ح') << 413;
    }
    void valueLimit()
    {
        QFETCH(QString, value);
        QFETCH(int, status);
        // A refused value stores nothing and answers with exactly the server's own error text.
        const auto r =
            f.post(u"/torvane/addclient.php"_s, {{u"nom"_s, value}, {u"telephone"_s, u"0550"_s}});
        QCOMPARE(r.status, status);
        const QJsonArray rows = f.rows(u"client.php"_s);
        if (status == 200) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first()[u"nom"_s].toString(), value);
        } else {
            QCOMPARE(rows.size(), 0);
            QCOMPARE(r.object()[u"error"_s].toString(),
                     u"a posted value is larger than 65535 bytes"_s);
        }
    }

    // The database hangs up (its idle timeout, a killed connection): the next requests reconnect
    // and are served, reads on their worker connections included.
    void lostConnectionIsMended()
    {
        // The 3.5 s wait outlasts the 2 s session timeout set on the fixture's connection, and the
        // following post must still succeed.
        if (!f.mariadb())
            QSKIP("a SQLite connection cannot be lost");
        f.write(u"addclient.php"_s, kClient);
        QCOMPARE(f.rows(u"client.php"_s).size(), 1);

        f.db().exec(u"SET SESSION wait_timeout = 2"_s);
        QTest::qWait(3500);
        QCOMPARE(f.post(u"/torvane/addclient.php"_s, kClient).status, 200);

        // A separate connection finds its own id so it can kill every other connection of user
        // 'shop' but itself.
        auto other = Database::open(f.databaseLocation());
        QSqlQuery mine = other->exec(u"SELECT CONNECTION_ID()"_s);
        QVERIFY(mine.next());
        QSqlQuery ids = other->exec(u"SELECT `ID` FROM information_schema.PROCESSLIST "
                                    "WHERE `USER` = 'shop' AND `ID` <> ?"_s,
                                    {mine.value(0)});
        int killed = 0;
        while (ids.next()) {
            other->exec(u"KILL "_s + QString::number(ids.value(0).toLongLong()));
            ++killed;
        }
        QVERIFY(killed >= 2); // the server's write connection and its read workers'
        QCOMPARE(f.get(u"/torvane/client.php"_s).status, 200);
        QCOMPARE(f.post(u"/torvane/addclient.php"_s, kClient).status, 200);
        // Three clients: the initial write and the two posts made after each loss.
        QCOMPARE(f.rows(u"client.php"_s).size(), 3);
    }

    void sqliteFileIsPrivateAndInWalMode()
    {
        if (f.mariadb())
            QSKIP("SQLite only");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.sqlite"_s);
        // Inserting a row makes the -wal and -shm files exist, so all three files can be checked.
        auto db = Database::open(path);
        db->exec(
            u"INSERT INTO `login_log` (`nom`, `prenom`, `date`, `card`) VALUES ('', '', '', '')"_s);
        QSqlQuery mode = db->exec(u"PRAGMA journal_mode"_s);
        QVERIFY(mode.next());
        QCOMPARE(mode.value(0).toString(), u"wal"_s);
        // A local set with the same bits as the helper function, shadowing it inside this test.
        const auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                  QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
            QVERIFY2(QFileInfo::exists(path + suffix), qPrintable(suffix));
            const QFileDevice::Permissions rights = QFileInfo(path + suffix).permissions();
            QVERIFY(rights.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY2(!(rights & groupOrOther), qPrintable(suffix));
        }
    }

    // A database file an older build made readable by others is made owner-only when the
    // server opens it, with the -wal and -shm files beside it.
    void olderLooseFileIsMadePrivate()
    {
        if (f.mariadb())
            QSKIP("SQLite only");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.sqlite"_s);
        auto first = Database::open(path);
        first->exec(
            u"INSERT INTO `login_log` (`nom`, `prenom`, `date`, `card`) VALUES ('', '', '', '')"_s);
        // The permissions are loosened while the first handle is still open; the second open must
        // make all three files owner-only again.
        const auto loose = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QStringList files{path, path + u"-wal"_s, path + u"-shm"_s};
        for (const QString& file : files)
            QVERIFY2(QFile::setPermissions(file, loose), qPrintable(file));
        auto second = Database::open(path);
        for (const QString& file : files) {
            QVERIFY2(QFileInfo(file).permissions().testFlag(QFileDevice::ReadOwner),
                     qPrintable(file));
            QCOMPARE(QFileInfo(file).permissions() & groupOrOther(), QFileDevice::Permissions());
        }
    }

    // The default data folder holds the database: owner-only whatever the umask.
    void defaultFolderIsPrivateUnderAnyUmask()
    {
        if (f.mariadb())
            QSKIP("SQLite only");
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_DATA_HOME points the default data folder into a temporary directory, and umask 0 in
        // the child means any restriction on the folder comes from the server itself.
        env.insert(u"XDG_DATA_HOME"_s, home.path());
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] { ::umask(0); });
        p.start(QString::fromUtf8(SHOP_SERVER_EXE), {u"has-admin"_s});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1); // no administrator yet, and the database opened
        const QFileInfo folder(home.filePath(u"shop-server"_s));
        QVERIFY(folder.isDir());
        QVERIFY(folder.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
        QCOMPARE(folder.permissions() & groupOrOther(), QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(Writes)
#include "tst_writes.moc"
