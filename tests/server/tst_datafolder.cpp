// The shop-server process and its data folder: the database is the owner's alone whatever the
// umask the server starts under, and the write-ahead log is folded into the file once
// requests pause.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// shop-server with `arguments`, its data folder under `xdg`, started under `mask`.
void prepare(QProcess& server, const QString& xdg, mode_t mask, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, xdg);
    env.insert(u"SHOP_SMS_ACCOUNT"_s, u"AC"_s);
    env.insert(u"SHOP_SMS_AUTH_TOKEN"_s, u"t"_s);
    server.setProcessEnvironment(env);
    server.setChildProcessModifier([mask] { ::umask(mask); });
    server.setProgram(QStringLiteral(SHOP_SERVER_EXE));
    server.setArguments(arguments);
}

// The exit code of `shop-server has-admin`: 1 when it could open its database (no
// administrator yet), 3 when it could not.
int hasAdmin(const QString& xdg, mode_t mask, const QStringList& extra)
{
    QProcess server;
    prepare(server, xdg, mask, QStringList{u"has-admin"_s} + extra);
    server.start();
    if (!server.waitForFinished(10000))
        return -1;
    if (server.exitCode() != 1)
        qWarning().noquote() << server.readAllStandardError();
    return server.exitCode();
}

// How many client rows the database file alone holds, without its write-ahead log.
int clientsInFileAlone(const QString& database, const QString& copyFolder)
{
    const QString copy = copyFolder + u"/alone.sqlite"_s;
    QFile::remove(copy);
    if (!QFile::copy(database, copy))
        return -1;
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"alone"_s);
        db.setDatabaseName(copy);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT COUNT(*) FROM `clients`"_s) && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"alone"_s);
    return count;
}

} // namespace

class DataFolder : public QObject
{
    Q_OBJECT

private slots:
    void ownerOnlyWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("existing"); // the folder's mode before the first start, 0: none
        QTest::addColumn<bool>("explicitDb");
        QTest::newRow("0177") << 0177 << 0 << false;
        QTest::newRow("0277") << 0277 << 0 << false;
        QTest::newRow("0377") << 0377 << 0 << false;
        QTest::newRow("0377, --db in the data folder") << 0377 << 0 << true;
        QTest::newRow("left open by an older build") << 022 << 0755 << false;
        QTest::newRow("left shut by a umask, --db") << 022 << 0600 << true;
    }
    void ownerOnlyWhateverTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, existing);
        QFETCH(bool, explicitDb);
        QTemporaryDir dir;
        const QString xdg = dir.filePath(u"xdg"_s);
        const QString folder = xdg + u"/shop-server"_s;
        const QString database = folder + u"/shop.sqlite"_s;
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(existing)) == 0);
        }
        const QStringList db = explicitDb ? QStringList{u"--db"_s, database} : QStringList{};

        QCOMPARE(hasAdmin(xdg, mode_t(mask), db), 1);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(database), 0600);

        // Serving and writing under the same umask: the log files are the owner's alone too,
        // and the log is folded into the file once requests pause.
        QProcess server;
        prepare(server, xdg, mode_t(mask), db + QStringList{u"--port"_s, u"0"_s});
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start();
        QString url;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QRegularExpressionMatch m = QRegularExpression(u"listening on (\\S+)"_s)
                                                      .match(QString::fromUtf8(server.peek(4096)));
                url = m.captured(1);
                return !url.isEmpty() || server.state() == QProcess::NotRunning;
            },
            10000));
        QVERIFY2(!url.isEmpty(), server.readAllStandardError().constData());
        QNetworkAccessManager net;
        for (int i = 0; i < 3; ++i) {
            QNetworkRequest request(QUrl(url + u"/torvane/addclient.php"_s));
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              "application/x-www-form-urlencoded");
            QNetworkReply* reply = net.post(request, "nom=A&telephone=" + QByteArray::number(i));
            QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            delete reply;
        }
        QCOMPARE(modeOf(database + u"-wal"_s), 0600);
        QCOMPARE(modeOf(database + u"-shm"_s), 0600);
        QTRY_COMPARE_WITH_TIMEOUT(clientsInFileAlone(database, dir.path()), 3, 5000);
        server.terminate();
        QVERIFY(server.waitForFinished(5000));

        // And again later under the usual umask.
        QCOMPARE(hasAdmin(xdg, 022, db), 1);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(database), 0600);
    }
};

QTEST_GUILESS_MAIN(DataFolder)
#include "tst_datafolder.moc"
