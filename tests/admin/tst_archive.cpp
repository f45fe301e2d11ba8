#include "admin/archiverules.h"
#include "admin/historique.h"
#include "admin/successdialog.h"
#include "database/database_lock.h"
#include "fulldisk.h"
#include "platform/filedialogs.h"
#include "records/localserver.h"
#include "testenv.h"
#include "widgets/navigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "records/creditrowturn.h"
#include "settings/preferencestore.h"
#include <QDialog>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <csignal>
#include <optional>
#include <sys/stat.h>

using namespace shop;
using namespace Qt::StringLiterals;

namespace {

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int modeOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Runs `sql` on the SQLite file `path`; the first column of the first row, or "<error>".
QString sqlite(const QString& path, const QString& sql)
{
    QString answer = u"<error>"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                answer = q.next() ? q.value(0).toString() : QString();
        }
    }
    QSqlDatabase::removeDatabase(u"check"_s);
    return answer;
}

// A shop-server running on the database at `path`, until it goes.
class RunningServer
{
public:
    // Under `wrapper` (a tracer, say) when one is given.
    explicit RunningServer(const QString& path, const QStringList& wrapper = {})
    {
        const QStringList arguments{
            QString::fromUtf8(SHOP_SERVER_EXE), "--db", path, "--port", "0", "--sms-account", "x"};
        const QStringList command = wrapper + arguments;
        m_process.start(command.first(), command.mid(1));
        (void)QTest::qWaitFor(
            [&] {
                m_process.waitForReadyRead(100);
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("listening on "))
                    m_url = QUrl(QString::fromLatin1(line.mid(13)));
                return !m_url.isEmpty() || m_process.state() != QProcess::Running;
            },
            20000);
    }
    ~RunningServer()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    QUrl url() const { return m_url; }
    qint64 pid() const { return m_process.processId(); }
    // SIGKILL: it ends with nothing folded or finished.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The names of the clients it serves, in order, or "<failed>".
    QStringList clients()
    {
        QNetworkAccessManager net;
        QNetworkReply* reply =
            net.get(QNetworkRequest(m_url.resolved(QUrl("/torvane/client.php"))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {"<failed>"};
        QStringList names;
        for (const QJsonValue& row : QJsonDocument::fromJson(reply->readAll()).array())
            names << row.toObject().value("nom").toString();
        delete reply;
        return names;
    }

private:
    QProcess m_process;
    QUrl m_url;
};

// The names of the clients stored in the SQLite file `path`, in the order they were added.
QStringList clientsIn(const QString& path)
{
    const QString names = sqlite(path, u"SELECT GROUP_CONCAT(`nom`) FROM (SELECT `nom` FROM "
                                       "`clients` ORDER BY `row_id`)"_s);
    return names.isEmpty() ? QStringList() : names.split(u',');
}

// The backups an import kept of "shop.sqlite" in `folder` (not their locks or journals).
QStringList keptBackups(const QString& folder)
{
    return QDir(folder)
        .entryList({u"shop.sqlite.backup-*"_s}, QDir::Files | QDir::Hidden)
        .filter(QRegularExpression(u"-\\d{6}(-\\d+)?$"_s));
}

// The files of `folder` whose names match `pattern`.
QStringList filesLike(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

// Adds clients W0, W1, ... one after the other while the event loop runs, and notes those the
// server acknowledged, in order.
class Writer : public QObject
{
public:
    explicit Writer(const QUrl& server) : m_server(server) { next(); }
    // Stops after the write under way, and waits for it.
    void finish()
    {
        m_stopping = true;
        (void)QTest::qWaitFor([this] { return !m_busy; }, 15000);
    }
    QStringList acknowledged;

private:
    void next()
    {
        if (m_stopping)
            return;
        m_busy = true;
        const QString name = u"W%1"_s.arg(m_sent++);
        QNetworkRequest request(m_server.resolved(QUrl(u"/torvane/addclient.php"_s)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = m_net.post(request, "nom=" + name.toUtf8() + "&telephone=0");
        connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
            reply->deleteLater();
            m_busy = false;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                acknowledged << name;
            next();
        });
    }
    QNetworkAccessManager m_net;
    QUrl m_server;
    int m_sent = 0;
    bool m_busy = false;
    bool m_stopping = false;
};

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT
    QTemporaryDir m_database; // the archive's database folder
    QTemporaryDir m_picked;   // where the user picks files

    bool runImport(const QStringList& picked, historique& screen)
    {
        setOpenFilesHandler([picked](const QStringList&) { return picked; });
        QSignalSpy ended(&screen, &historique::passEnded);
        screen.importFiles();
        if (picked.isEmpty())
            return false;
        if (ended.isEmpty() && !ended.wait(10000))
            return false;
        return ended.at(0).at(0).toBool();
    }

    QTemporaryDir m_fixtures;
    QString m_emptyShop; // a shop database as shop-server makes it

    // A shop database at `path` whose clients are `clients`.
    void makeShop(const QString& path, const QStringList& clients)
    {
        QFile::remove(path);
        QVERIFY(QFile::copy(m_emptyShop, path));
        for (const QString& name : clients)
            QCOMPARE(
                sqlite(path, u"INSERT INTO `clients` (`nom`, `numtelephone`, `NIF`, `NIS`, "
                             "`RCN`, `adrasse`) VALUES ('%1', '0', '', '', '', '')"_s.arg(name)),
                QString());
    }

    // Two hundred clients of long names more in the shop database at `path` (some 80 kB):
    // more than a nearly full disk takes.
    void growShop(const QString& path)
    {
        for (int i = 0; i < 200; ++i)
            sqlite(path, u"INSERT INTO `clients` (`nom`, `numtelephone`, `NIF`, `NIS`, `RCN`, "
                         "`adrasse`) VALUES ('%1', '0', '', '', '', '')"_s.arg(
                             QString(400, QChar(u'a' + i % 26))));
    }

private slots:
    void initTestCase()
    {
        testing::usePreferencesInTempDir();
        qputenv("SHOP_ARCHIVE_FOLDER", m_database.path().toUtf8());
        m_emptyShop = m_fixtures.filePath("empty.sqlite");
        QProcess made;
        made.start(QString::fromUtf8(SHOP_SERVER_EXE), {"has-admin", "--db", m_emptyShop});
        QVERIFY(made.waitForFinished(10000));
        QCOMPARE(made.exitCode(), 1); // made, with no administrator
    }

    void cleanup()
    {
        setOpenFilesHandler({});
        for (const QString& name : QDir(m_database.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(m_database.filePath(name));
    }

    void destinationStaysInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("database file") << "ibdata1" << true;
        QTest::newRow("table file") << "vente.ibd" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("device") << "CON" << false;
        QTest::newRow("device with extension") << "lpt1.txt" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dots") << ".." << false;
    }
    void destinationStaysInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const std::optional<QString> target = archive::destination(m_database.path(), name);
        QCOMPARE(target.has_value(), accepted);
        if (accepted)
            QCOMPARE(QFileInfo(*target).absolutePath(),
                     QFileInfo(m_database.path()).canonicalFilePath());
    }

    void aLinkLeadingOutIsRefused()
    {
        QTemporaryDir outside;
        write(outside.filePath("secret"), "keep");
        QVERIFY(QFile::link(outside.filePath("secret"), m_database.filePath("ibdata1")));
        QVERIFY(!archive::destination(m_database.path(), "ibdata1").has_value());
        QVERIFY(!archive::destination(m_picked.path() + "/missing-folder", "x").has_value());
    }

    // Whole shop databases come in, in the dialog's order, each one file readable by its
    // owner only with an identity of its own; the log of the database it replaces is not left
    // beside it to be replayed onto it.
    // Several files picked for an import: refused before anything is copied, replaced or kept,
    // saying what to do.
    void severalFilesPickedAreRefusedBeforeAnythingIsDone()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        makeShop(m_picked.filePath("a.sqlite"), {"A"});
        makeShop(m_picked.filePath("shop.sqlite"), {"B"});
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        const QStringList before = QDir(m_database.path()).entryList(QDir::Files | QDir::Hidden);
        historique screen;
        QVERIFY(
            !runImport({m_picked.filePath("a.sqlite"), m_picked.filePath("shop.sqlite")}, screen));
        QCOMPARE(clientsIn(served), QStringList{"old"});
        QCOMPARE(QDir(m_database.path()).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
        QVERIFY2(screen.statusLabel()->text().contains(u"2 fichiers"_s) &&
                     screen.statusLabel()->text().contains(u"une seule"_s),
                 qPrintable(screen.statusLabel()->text()));
    }

    // Whatever the picked file is called (a renamed export, a link, a backup the import kept
    // beside the database), it takes the place of the shop's database, with or without a
    // server; nothing lands beside it under the picked name.
    void anImportUnderAnyNameRestoresTheShopDatabase_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("serverRuns");
        for (bool runs : {false, true}) {
            const char* how = runs ? "server running" : "no server";
            QTest::addRow("renamed export, %s", how) << u"export du lundi.sqlite"_s << runs;
            QTest::addRow("a link, %s", how) << u"link"_s << runs;
            QTest::addRow("a kept backup, %s", how) << u"backup"_s << runs;
        }
    }
    void anImportUnderAnyNameRestoresTheShopDatabase()
    {
        QFETCH(QString, picked);
        QFETCH(bool, serverRuns);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"live"});
        QString file = m_picked.filePath(picked);
        if (picked == u"backup"_s) {
            file = served + u".backup-20260101-120000"_s;
            makeShop(file, {"restored"});
        } else if (picked == u"link"_s) {
            makeShop(m_picked.filePath("target.sqlite"), {"restored"});
            QFile::remove(file);
            QVERIFY(QFile::link(m_picked.filePath("target.sqlite"), file));
        } else {
            makeShop(file, {"restored"});
        }
        std::optional<RunningServer> server;
        if (serverRuns) {
            server.emplace(served);
            QVERIFY(!server->url().isEmpty());
            testing::pointServerAt(server->url());
        }
        historique screen;
        QVERIFY2(runImport({file}, screen), qPrintable(screen.statusLabel()->text()));
        QCOMPARE(clientsIn(served), QStringList{"restored"});
        if (server)
            QCOMPARE(server->clients(), QStringList{"restored"});
        QStringList names = filesLike(m_database.path(), u"*"_s)
                                .filter(QRegularExpression(u"^(?!shop\\.sqlite)"_s));
        QCOMPARE(names, QStringList());
        // The database that gave way is kept; so is a backup that was picked.
        const QStringList backups = keptBackups(m_database.path());
        QCOMPARE(backups.size(), picked == u"backup"_s ? 2 : 1);
        QVERIFY(std::any_of(backups.cbegin(), backups.cend(), [&](const QString& name) {
            return clientsIn(m_database.filePath(name)) == QStringList{"live"};
        }));
    }

    // The backups the imports kept are listed, newest first, and the one chosen in the list
    // takes the database's place (the one it replaces kept in turn).
    void aKeptBackupIsRestoredFromTheList()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"now"});
        makeShop(served + u".backup-20260101-120000"_s, {"january"});
        makeShop(served + u".backup-20260301-120000"_s, {"march"});
        historique screen;
        screen.show();
        QSignalSpy ended(&screen, &historique::passEnded);
        auto* restore = screen.findChild<QToolButton*>(u"restore"_s);
        QVERIFY(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        QDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = screen.findChild<QDialog*>(u"backups"_s)); },
                                5000));
        auto* list = dialog->findChild<QListWidget*>(u"backupList"_s);
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().contains(u"20260301"_s));
        QVERIFY(list->item(1)->text().contains(u"20260101"_s));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(ended.wait(10000) || !ended.isEmpty());
        QVERIFY2(ended.at(0).at(0).toBool(), qPrintable(screen.statusLabel()->text()));
        QCOMPARE(clientsIn(served), QStringList{"january"});
        const QStringList backups = keptBackups(m_database.path());
        QCOMPARE(backups.size(), 3);
        QVERIFY(std::any_of(backups.cbegin(), backups.cend(), [&](const QString& name) {
            return clientsIn(m_database.filePath(name)) == QStringList{"now"};
        }));
    }

    // A copy to a full disk says so in the screen's language, naming the file and the folder,
    // never SQLite's English; nothing of the copy is left there.
    void aCopyToAFullDiskIsSaidInTheScreensLanguage_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("said");
        QTest::newRow("French") << false << u"le disque est plein"_s;
        QTest::newRow("Arabic") << true << u"القرص ممتلئ"_s;
    }
    void aCopyToAFullDiskIsSaidInTheScreensLanguage()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, said);
        testing::FullDisk disk("1m");
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"A"});
        growShop(served);
        disk.fill();
        disk.empty();
        // Room for a part of the database only.
        {
            QFile part(disk.filePath(u".filler"_s));
            QVERIFY(part.open(QIODevice::WriteOnly));
            const qint64 room = QStorageInfo(disk.path()).bytesAvailable();
            part.write(QByteArray(room - 16 * 1024, 'f'));
        }
        archive::Copier::Options options;
        options.arabic = arabic;
        archive::Copier copier({{served, disk.filePath(u"shop.sqlite"_s)}}, options);
        QSignalSpy ended(&copier, &archive::Copier::finished);
        copier.start();
        QVERIFY(ended.wait(20000));
        QVERIFY(!ended.at(0).at(0).toBool());
        const QString text = ended.at(0).at(2).toString();
        QVERIFY2(text.contains(said) && text.contains(served), qPrintable(text));
        QVERIFY2(!text.contains(u"disk is full"_s) && !text.contains(u"Unable"_s),
                 qPrintable(text));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList());
    }

    // An import into a folder whose disk is full says so in the screen's language, naming
    // the file, the folder and what to do; the database in service keeps its rows.
    void anImportOntoAFullDiskSaysWhatToDo_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("toDo");
        QTest::newRow("French") << false << u"le disque est plein"_s << u"libérez de la place"_s;
        QTest::newRow("Arabic") << true << u"القرص ممتلئ"_s << u"وفر مساحة"_s;
    }
    void anImportOntoAFullDiskSaysWhatToDo()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, said);
        QFETCH(QString, toDo);
        testing::FullDisk disk("1m");
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const QString live = disk.filePath(u"shop.sqlite"_s);
        makeShop(live, {"live"});
        const QString incoming = m_picked.filePath("export.sqlite");
        makeShop(incoming, {"restored"});
        growShop(incoming);
        disk.fill();
        archive::Copier::Options options;
        options.shopDatabasesOnly = true;
        options.freshIdentity = true;
        options.arabic = arabic;
        archive::Copier copier({{incoming, live}}, options);
        QSignalSpy ended(&copier, &archive::Copier::finished);
        copier.start();
        QVERIFY(ended.wait(20000));
        QVERIFY(!ended.at(0).at(0).toBool());
        const QString text = ended.at(0).at(2).toString();
        QVERIFY2(text.contains(said) && text.contains(toDo) && text.contains(incoming) &&
                     text.contains(disk.path()),
                 qPrintable(text));
        disk.empty();
        QCOMPARE(clientsIn(live), QStringList{"live"});
    }

    // A plain file copied to a full disk leaves the one of that name there as it was (never a
    // short or empty file under its name), and says so in the screen's language.
    void aPlainFileToAFullDiskLeavesTheOneThere_data()
    {
        aCopyToAFullDiskIsSaidInTheScreensLanguage_data();
    }
    void aPlainFileToAFullDiskLeavesTheOneThere()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, said);
        testing::FullDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const QString source = m_database.filePath("notes.txt");
        {
            QFile notes(source);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            QVERIFY(notes.write(QByteArray(1000, 'n')) == 1000);
        }
        const QString target = disk.filePath(u"notes.txt"_s);
        const QByteArray before("the notes copied yesterday");
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.write(before) == before.size());
        }
        disk.fill();
        archive::Copier::Options options;
        options.arabic = arabic;
        archive::Copier copier({{source, target}}, options);
        QSignalSpy ended(&copier, &archive::Copier::finished);
        copier.start();
        QVERIFY(ended.wait(20000));
        QVERIFY(!ended.at(0).at(0).toBool());
        const QString text = ended.at(0).at(2).toString();
        QVERIFY2(text.contains(said) && text.contains(source), qPrintable(text));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{u"notes.txt"_s});
    }

    // A credit payment not stored whole was reckoned on the database in service: the import is
    // refused, naming it and what to do, and nothing is replaced.
    void aPaymentInDoubtRefusesTheImport_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("said");
        QTest::newRow("French") << u"Francer"_s << u"versement"_s;
        QTest::newRow("Arabic") << u"Arabe"_s << u"دفع"_s;
    }
    void aPaymentInDoubtRefusesTheImport()
    {
        QFETCH(QString, langage);
        QFETCH(QString, said);
        PreferenceStore::instance().setText(u"langage"_s, langage);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"live"});
        makeShop(m_picked.filePath("shop.sqlite"), {"new"});
        sale::setPaymentsInDoubtLookup([] {
            return QList<sale::PaymentInDoubt>{{u"17"_s, u"Karima"_s, u"150"_s}};
        });
        auto clear = qScopeGuard([] { sale::setPaymentsInDoubtLookup({}); });
        historique screen;
        QVERIFY(!runImport({m_picked.filePath("shop.sqlite")}, screen));
        const QString text = screen.statusLabel()->text();
        for (const QString& part : {said, u"17"_s, u"Karima"_s, u"150"_s})
            QVERIFY2(text.contains(part), qPrintable(part + u" not in: "_s + text));
        QCOMPARE(clientsIn(served), QStringList{"live"});
        QVERIFY(filesLike(m_database.path(), u"shop.sqlite.backup-*"_s).isEmpty());
    }

    // What is not a whole shop database is refused before anything is written.
    void aFileNotOursIsRefusedBeforeAnythingIsTouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("damaged shop database") << "damaged";
    }
    void aFileNotOursIsRefusedBeforeAnythingIsTouched()
    {
        QFETCH(QString, kind);
        const QString bad = m_picked.filePath("bad.sqlite");
        QFile::remove(bad);
        if (kind == "damaged") {
            makeShop(bad, {"X"});
            QFile file(bad);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(4096);
            file.write(QByteArray(8192, '\xff'));
        } else if (kind == "foreign") {
            QCOMPARE(sqlite(bad, u"CREATE TABLE `notes` (`text` TEXT)"_s), QString());
        } else {
            write(bad, kind == "text" ? "hello" : "");
        }
        makeShop(m_database.filePath("shop.sqlite"), {"kept"});
        historique screen;
        QVERIFY(!runImport({bad}, screen));
        QCOMPARE(sqlite(m_database.filePath("shop.sqlite"), u"SELECT `nom` FROM `clients`"_s),
                 u"kept"_s);
        QVERIFY(!QFileInfo::exists(m_database.filePath("bad.sqlite")));
        QVERIFY(filesLike(m_database.path(), u"shop.sqlite.backup-*"_s).isEmpty());
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
        QVERIFY2(screen.statusLabel()->text().contains(bad),
                 qPrintable(screen.statusLabel()->text()));
    }

    // The running shop-server takes the imported database in between two requests, under a
    // writer that never stops: every write it acknowledged before is in the backup it keeps,
    // every one after in the imported database, and no list of the old one is served after.
    // The import says it succeeded once the server serves the new one, and where the old is.
    void importIntoARunningShopUnderAWriter()
    {
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"I1", "I2", "I3"});
        RunningServer server(served);
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        QCOMPARE(server.clients(), QStringList{"old"}); // a list the server keeps
        Writer writer(server.url());
        QVERIFY(QTest::qWaitFor([&] { return writer.acknowledged.size() >= 5; }, 10000));
        historique screen;
        QVERIFY2(runImport({m_picked.filePath("shop.sqlite")}, screen),
                 qPrintable(screen.statusLabel()->text()));
        const qsizetype atSuccess = writer.acknowledged.size();
        QVERIFY(
            QTest::qWaitFor([&] { return writer.acknowledged.size() >= atSuccess + 5; }, 10000));
        writer.finish();

        const QStringList now = server.clients();
        QCOMPARE(now.mid(0, 3), QStringList({"I1", "I2", "I3"}));
        const QStringList backups = filesLike(m_database.path(), u"shop.sqlite.backup-*"_s);
        QCOMPARE(backups.size(), 1);
        const QString backup = m_database.filePath(backups.first());
        QCOMPARE(modeOf(backup), 0600);
        const QStringList kept = clientsIn(backup);
        QCOMPARE(kept.value(0), u"old"_s);
        QCOMPARE(kept.mid(1) + now.mid(3), writer.acknowledged);
        QVERIFY(!kept.mid(1).isEmpty());
        QVERIFY(now.size() > 3);
        const auto dialogs = screen.findChildren<SuccessDialog*>();
        QCOMPARE(dialogs.size(), 1);
        QLabel* note = dialogs.first()->findChild<QLabel*>("note");
        QVERIFY(note);
        QVERIFY2(note->text().contains(backup), qPrintable(note->text()));
        QVERIFY(filesLike(m_database.path(), u"*.part-*"_s).isEmpty());
        QVERIFY(filesLike(m_database.path(), u"*.incoming"_s).isEmpty());
    }

    // With no server, the import keeps the replaced database whole, the commits a killed
    // server left in its log included, before the new file takes its place.
    void anImportWithNoServerKeepsTheReplacedDatabaseWhole()
    {
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"new"});
        {
            RunningServer server(served);
            QVERIFY(!server.url().isEmpty());
            // A reader holds the log: the commits below stay in it when the server is killed.
            // Read-only, it does not fold the log when it closes.
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "holder");
            reader.setDatabaseName(served);
            reader.setConnectOptions("QSQLITE_OPEN_READONLY");
            QVERIFY(reader.open());
            QVERIFY(reader.transaction());
            QSqlQuery snapshot(reader);
            QVERIFY(snapshot.exec("SELECT COUNT(*) FROM `clients`") && snapshot.next());
            Writer writer(server.url());
            QVERIFY(QTest::qWaitFor([&] { return writer.acknowledged.size() >= 3; }, 10000));
            writer.finish();
            server.kill();
            QVERIFY(QFileInfo(served + "-wal").size() > 0);
            snapshot = QSqlQuery();
            reader.rollback();
            reader = QSqlDatabase();
            QSqlDatabase::removeDatabase("holder");
        }
        QVERIFY(QFileInfo(served + "-wal").size() > 0);
        historique screen;
        QVERIFY2(runImport({m_picked.filePath("shop.sqlite")}, screen),
                 qPrintable(screen.statusLabel()->text()));
        QCOMPARE(clientsIn(served), QStringList{"new"});
        const QStringList backups = filesLike(m_database.path(), u"shop.sqlite.backup-*"_s);
        QCOMPARE(backups.size(), 1);
        const QStringList kept = clientsIn(m_database.filePath(backups.first()));
        QVERIFY2(kept.size() >= 4 && kept.first() == u"old"_s, qPrintable(kept.join(',')));
    }

    // On an Arabic screen the backup's path keeps its own left-to-right order in the
    // success note: the sentence around it never reorders its slashes and names.
    void theBackupPathReadsWholeInArabic()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Arabe"_s);
        makeShop(m_database.filePath("shop.sqlite"), {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"new"});
        historique screen;
        QVERIFY2(runImport({m_picked.filePath("shop.sqlite")}, screen),
                 qPrintable(screen.statusLabel()->text()));
        const QStringList backups = filesLike(m_database.path(), u"shop.sqlite.backup-*"_s);
        QCOMPARE(backups.size(), 1);
        const auto dialogs = screen.findChildren<SuccessDialog*>();
        QCOMPARE(dialogs.size(), 1);
        QLabel* note = dialogs.first()->findChild<QLabel*>("note");
        QVERIFY(note);
        const QString isolated =
            QChar(0x2066) + m_database.filePath(backups.first()) + QChar(0x2069);
        QVERIFY2(note->text().contains(u"محفوظة"_s) && note->text().contains(isolated),
                 qPrintable(note->text()));
    }

    // A file of another schema is refused before anything is touched, by the server's own
    // check, whether a server runs or not.
    void anotherSchemaIsRefusedBeforeAnythingIsTouched_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<QString>("langage");
        const QList<std::array<QString, 3>> changes{
            {u"version 999"_s, u"UPDATE `schema_version` SET `version` = 999"_s, u"999"_s},
            {u"our table, other columns"_s,
             u"ALTER TABLE `sale_lines` RENAME COLUMN `prixt` TO `price`"_s, u"sale_lines"_s},
            {u"a version table of other columns"_s,
             u"ALTER TABLE `schema_version` RENAME COLUMN `version` TO `v`"_s,
             u"schema_version"_s}};
        for (const auto& [name, change, reason] : changes) {
            QTest::addRow("%s, no server", qPrintable(name))
                << change << reason << false << u"Francer"_s;
            QTest::addRow("%s, server running", qPrintable(name))
                << change << reason << true << u"Francer"_s;
            QTest::addRow("%s, Arabic", qPrintable(name))
                << change << reason << false << u"Arabe"_s;
        }
    }
    void anotherSchemaIsRefusedBeforeAnythingIsTouched()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QFETCH(bool, serverRuns);
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(u"langage"_s, langage);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"kept"});
        const QString other = m_picked.filePath("shop.sqlite");
        makeShop(other, {"other"});
        QCOMPARE(sqlite(other, change), QString());
        std::optional<RunningServer> server;
        if (serverRuns) {
            server.emplace(served);
            QVERIFY(!server->url().isEmpty());
            testing::pointServerAt(server->url());
        }
        historique screen;
        QVERIFY(!runImport({other}, screen));
        const QString said = screen.statusLabel()->text();
        QVERIFY2(said.contains(other) && said.contains(reason), qPrintable(said));
        // Said in the screen's language: besides the file's path and the version or table it
        // names, no word of the server's English reason.
        QString words = said;
        words.remove(other).remove(reason);
        if (langage == u"Arabe") {
            QVERIFY2(words.contains(u"مخطط"_s), qPrintable(said));
            // The path keeps its left-to-right order inside the sentence.
            QVERIFY2(said.contains(QChar(0x2066) + other + QChar(0x2069)), qPrintable(said));
            QVERIFY2(!words.contains(QRegularExpression(u"[A-Za-z]{2,}"_s)), qPrintable(said));
        } else {
            QVERIFY2(words.contains(u"base de données"_s), qPrintable(said));
            QVERIFY2(
                !words.contains(QRegularExpression(u"\\b(the|this|program|columns|newer)\\b"_s)),
                qPrintable(said));
        }
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
        QCOMPARE(clientsIn(served), QStringList{"kept"});
        if (server)
            QCOMPARE(server->clients(), QStringList{"kept"});
        QCOMPARE(filesLike(m_database.path(), u"shop.sqlite.*"_s)
                     .filter(QRegularExpression(u"backup|part|incoming"_s)),
                 QStringList());
    }

    // Leaving the archive while the import waits for the server does not hold the window: the
    // import goes on, and its end is told in a window of its own.
    void leavingTheArchiveDoesNotWaitForTheImport()
    {
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"N"});
        RunningServer server(served);
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        QWidget window;
        window.show();
        auto* screen = new historique(&window);
        // The server is held still: the import waits for it to take the file in.
        ::kill(pid_t(server.pid()), SIGSTOP);
        auto resume = qScopeGuard([&] { ::kill(pid_t(server.pid()), SIGCONT); });
        setOpenFilesHandler(
            [&](const QStringList&) { return QStringList{m_picked.filePath("shop.sqlite")}; });
        screen->importFiles();
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(served + ".incoming"); }, 10000));
        // Wakes the server in a while, whatever this thread is doing then.
        QProcess::startDetached("sh", {"-c", u"sleep 3; kill -CONT %1"_s.arg(server.pid())});
        QElapsedTimer left;
        left.start();
        delete screen;
        QVERIFY2(left.elapsed() < 2000, qPrintable(u"%1 ms"_s.arg(left.elapsed())));
        resume.dismiss();
        ::kill(pid_t(server.pid()), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChildren<SuccessDialog*>().isEmpty(), 30000);
        QVERIFY(window.findChildren<SuccessDialog*>().first()->findChild<QLabel*>("note"));
        QCOMPARE(server.clients(), QStringList{"N"});
    }

    // A copy cut by a crash is removed when the server next starts.
    void aCrashCutCopyIsCleanedAtTheNextStart()
    {
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"A"});
        for (const char* name :
             {"shop.sqlite.part-Ab12Cd", "shop.sqlite.part-Ab12Cd-journal", "shop.sqlite.incoming"})
            write(m_database.filePath(QString::fromLatin1(name)), "cut");
        RunningServer server(served);
        QVERIFY(!server.url().isEmpty());
        QCOMPARE(filesLike(m_database.path(), u"shop.sqlite.*"_s)
                     .filter(QRegularExpression(u"part|incoming"_s)),
                 QStringList());
        QCOMPARE(server.clients(), QStringList{"A"});
    }

    // Two imports started together into a running shop: the second is refused while the
    // first is under way, in the screen's language; the first is served, and says so.
    void twoImportsStartedTogether()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        QTemporaryDir otherPick;
        makeShop(m_picked.filePath("shop.sqlite"), {"A"});
        makeShop(otherPick.filePath("shop.sqlite"), {"B"});
        RunningServer server(served);
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        // Held still, the server keeps the first import waiting while the second starts.
        ::kill(pid_t(server.pid()), SIGSTOP);
        auto resume = qScopeGuard([&] { ::kill(pid_t(server.pid()), SIGCONT); });
        historique first;
        historique second;
        QSignalSpy firstEnded(&first, &historique::passEnded);
        QSignalSpy secondEnded(&second, &historique::passEnded);
        setOpenFilesHandler(
            [&](const QStringList&) { return QStringList{m_picked.filePath("shop.sqlite")}; });
        first.importFiles();
        setOpenFilesHandler(
            [&](const QStringList&) { return QStringList{otherPick.filePath("shop.sqlite")}; });
        second.importFiles();
        QVERIFY(
            QTest::qWaitFor([&] { return firstEnded.size() + secondEnded.size() >= 1; }, 15000));
        resume.dismiss();
        ::kill(pid_t(server.pid()), SIGCONT);
        QVERIFY(QTest::qWaitFor([&] { return !firstEnded.isEmpty() && !secondEnded.isEmpty(); },
                                30000));
        const bool firstOk = firstEnded.at(0).at(0).toBool();
        QCOMPARE(firstOk + secondEnded.at(0).at(0).toBool(), 1);
        historique& refused = firstOk ? second : first;
        QVERIFY2(refused.statusLabel()->text().contains(u"une autre importation"_s),
                 qPrintable(refused.statusLabel()->text()));
        QCOMPARE(server.clients(), QStringList{firstOk ? u"A"_s : u"B"_s});
        QCOMPARE(filesLike(m_database.path(), u"shop.sqlite.backup-*"_s).size(), 1);
        QVERIFY(filesLike(m_database.path(), u"*.incoming"_s).isEmpty());
    }

    // The live database picked as the file to import, by its own name or through a link: refused,
    // nothing replaced and no backup made, whether a server runs or not.
    void theLiveDatabaseItselfIsRefused_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("itself, no server") << false << false;
        QTest::newRow("itself, server running") << false << true;
        QTest::newRow("a link to it, server running") << true << true;
    }
    void theLiveDatabaseItselfIsRefused()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        QFETCH(bool, throughALink);
        QFETCH(bool, serverRuns);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"live"});
        const QString identity = sqlite(served, u"SELECT `id` FROM `database_identity`"_s);
        QString picked = served;
        if (throughALink) {
            picked = m_picked.filePath("shop.sqlite");
            QFile::remove(picked);
            QVERIFY(QFile::link(served, picked));
        }
        auto unlink = qScopeGuard([&] {
            if (throughALink)
                QFile::remove(picked);
        });
        std::optional<RunningServer> server;
        if (serverRuns) {
            server.emplace(served);
            QVERIFY(!server->url().isEmpty());
            testing::pointServerAt(server->url());
        }
        historique screen;
        QVERIFY(!runImport({picked}, screen));
        QVERIFY2(screen.statusLabel()->text().contains(u"base de données en service"_s),
                 qPrintable(screen.statusLabel()->text()));
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
        QCOMPARE(sqlite(served, u"SELECT `id` FROM `database_identity`"_s), identity);
        QVERIFY(filesLike(m_database.path(), u"shop.sqlite.backup-*"_s).isEmpty());
        if (server)
            QCOMPARE(server->clients(), QStringList{"live"});
    }

    // A lock on the database held by another holder of this same process (an import of a
    // screen left, say) refuses the import as one of another process would.
    void aLockHeldInThisProcessRefusesTheImport()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"kept"});
        makeShop(m_picked.filePath("shop.sqlite"), {"new"});
        const server::DatabaseLock held(served);
        QVERIFY(held.held());
        historique screen;
        QVERIFY(!runImport({m_picked.filePath("shop.sqlite")}, screen));
        QVERIFY2(screen.statusLabel()->text().contains(u"utilisée par un autre programme"_s),
                 qPrintable(screen.statusLabel()->text()));
        QCOMPARE(clientsIn(served), QStringList{"kept"});
        QVERIFY(filesLike(m_database.path(), u"shop.sqlite.backup-*"_s).isEmpty());
    }

    // A server that ends before it takes the import in (killed here; a SIGTERM's answer is
    // the server's own test) is told at once: the import did not happen, and the database in
    // service is as it was.
    void aServerEndingBeforeTheImportIsTold()
    {
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"N"});
        RunningServer server(served);
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        ::kill(pid_t(server.pid()), SIGSTOP);
        historique screen;
        QSignalSpy ended(&screen, &historique::passEnded);
        setOpenFilesHandler(
            [&](const QStringList&) { return QStringList{m_picked.filePath("shop.sqlite")}; });
        screen.importFiles();
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(served + ".incoming"); }, 10000));
        server.kill();
        QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 10000));
        QVERIFY(!ended.at(0).at(0).toBool());
        QVERIFY2(screen.statusLabel()->text().contains(u"Importation non faite"_s),
                 qPrintable(screen.statusLabel()->text()));
        QCOMPARE(clientsIn(served), QStringList{"old"});
        QVERIFY(filesLike(m_database.path(), u"*.incoming"_s).isEmpty());
    }

    // A server killed in the middle of taking the import in: the import says what lies on the
    // disk, the old database or the new one in service, and what to do; never that nothing
    // changed when the new one is in service.
    void aServerEndingInItsSwapIsToldWhatHappened_data()
    {
        QTest::addColumn<QString>("syscall");
        QTest::addColumn<bool>("taken");
        QTest::newRow("before the old database is kept") << u"link"_s << false;
        QTest::newRow("after the new one took its place") << u"linkat"_s << true;
    }
    void aServerEndingInItsSwapIsToldWhatHappened()
    {
        QFETCH(QString, syscall);
        QFETCH(bool, taken);
        const QString strace = QStandardPaths::findExecutable(u"strace"_s);
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        PreferenceStore::instance().setText(u"langage"_s, u"Francer"_s);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"old"});
        makeShop(m_picked.filePath("shop.sqlite"), {"N"});
        RunningServer server(served, {strace, "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                                      "-e", "inject=" + syscall + ":signal=KILL:when=1"});
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        historique screen;
        QVERIFY(!runImport({m_picked.filePath("shop.sqlite")}, screen));
        const QString said = screen.statusLabel()->text();
        QCOMPARE(clientsIn(served), QStringList{taken ? u"N"_s : u"old"_s});
        const QStringList backups = keptBackups(m_database.path());
        if (taken) {
            QVERIFY2(said.contains(u"La base importée est en service"_s) &&
                         said.contains(u"Redémarrez"_s),
                     qPrintable(said));
            QCOMPARE(backups.size(), 1);
            QCOMPARE(clientsIn(m_database.filePath(backups.first())), QStringList{"old"});
            QVERIFY2(said.contains(m_database.filePath(backups.first())), qPrintable(said));
        } else {
            QVERIFY2(said.contains(u"Importation non faite"_s) &&
                         said.contains(u"n'a pas changé"_s),
                     qPrintable(said));
            QVERIFY(backups.isEmpty());
        }
        QVERIFY(filesLike(m_database.path(), u"*.incoming"_s).isEmpty());
    }

    // Every refusal is said in the screen's language, the technical reason (SQLite's, the
    // lock's, the server's, all English) kept for the log.
    void refusalsAreSaidInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("langage");
        for (const char* cause :
             {"lock held", "damaged file", "server refuses", "placing refused"}) {
            QTest::addRow("%s, French", cause) << QString::fromLatin1(cause) << u"Francer"_s;
            QTest::addRow("%s, Arabic", cause) << QString::fromLatin1(cause) << u"Arabe"_s;
        }
    }
    void refusalsAreSaidInTheScreensLanguage()
    {
        QFETCH(QString, cause);
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(u"langage"_s, langage);
        const QString served = m_database.filePath("shop.sqlite");
        makeShop(served, {"kept"});
        const QString picked = m_picked.filePath("shop.sqlite");
        makeShop(picked, {"new"});
        std::optional<server::DatabaseLock> held;
        std::optional<RunningServer> server;
        if (cause == u"lock held"_s) {
            held.emplace(served);
        } else if (cause == u"damaged file"_s) {
            QFile file(picked);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 8192);
            file.seek(4096);
            file.write(QByteArray(file.size() - 4096, '\xa5'));
        } else if (cause == u"server refuses"_s) {
            server.emplace(served);
            QVERIFY(!server->url().isEmpty());
            testing::pointServerAt(server->url());
        }
        // A reader in a transaction: the database in service cannot be folded into one file.
        QSqlDatabase reader;
        auto closeReader = qScopeGuard([&] {
            reader = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"holder"_s);
        });
        if (cause == u"server refuses"_s || cause == u"placing refused"_s) {
            reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
            reader.setDatabaseName(served);
            QVERIFY(reader.open());
            QSqlQuery(reader).exec(u"PRAGMA journal_mode=WAL"_s);
            QVERIFY(reader.transaction());
            QSqlQuery snapshot(reader);
            QVERIFY(snapshot.exec(u"SELECT COUNT(*) FROM `clients`"_s) && snapshot.next());
        }
        historique screen;
        const bool ok = runImport({picked}, screen);
        if (reader.isOpen())
            reader.rollback();
        QVERIFY(!ok);
        QString words = screen.statusLabel()->text();
        const QString said = words;
        for (const QString& path : {picked, served})
            words.remove(path);
        words.remove(QRegularExpression(u"[0-9]+"_s));
        if (langage == u"Arabe")
            QVERIFY2(!words.contains(QRegularExpression(u"[A-Za-z]{2,}"_s)), qPrintable(said));
        else
            QVERIFY2(!words.contains(QRegularExpression(
                         u"\\b(the|is|database|locked|unable|fetch|row|cannot|file|malformed|"
                         "disk|image|in use|another|process|not)\\b"_s,
                         QRegularExpression::CaseInsensitiveOption)),
                     qPrintable(said));
        QVERIFY2(words.size() > 20, qPrintable(said));
        QCOMPARE(clientsIn(served), QStringList{"kept"});
    }

    // The archive speaks the screen's language.
    void messagesAreInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::addColumn<QString>("said");
        QTest::newRow("French") << "Francer" << u"ce n'est pas une base de données"_s;
        QTest::newRow("Arabic") << "Arabe" << u"ليست قاعدة بيانات المحل"_s;
    }
    void messagesAreInTheScreensLanguage()
    {
        QFETCH(QString, langage);
        QFETCH(QString, said);
        PreferenceStore::instance().setText(u"langage"_s, langage);
        write(m_picked.filePath("notes.sqlite"), "hello");
        historique screen;
        QVERIFY(!runImport({m_picked.filePath("notes.sqlite")}, screen));
        PreferenceStore::instance().setText(u"langage"_s, u"Arabe"_s);
        QVERIFY2(screen.statusLabel()->text().contains(said),
                 qPrintable(screen.statusLabel()->text()));
    }

    // The log, shared memory and lock of a database are never copied anywhere.
    void sidecarFilesAreNeverCopied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sidecar");
        QTest::newRow("database") << "shop.sqlite" << false;
        QTest::newRow("log") << "shop.sqlite-wal" << true;
        QTest::newRow("shared memory") << "shop.sqlite-shm" << true;
        QTest::newRow("journal") << "shop.sqlite-journal" << true;
        QTest::newRow("lock") << "shop.sqlite.lock" << true;
        QTest::newRow("a copy under way") << "shop.sqlite.part-Ab12Cd" << true;
        QTest::newRow("its journal") << "shop.sqlite.part-Ab12Cd-journal" << true;
        QTest::newRow("handed to the server") << "shop.sqlite.incoming" << true;
        QTest::newRow("upper case") << "SHOP.SQLITE-WAL" << true;
        QTest::newRow("a name with wal inside") << "wallet.sqlite" << false;
    }
    void sidecarFilesAreNeverCopied()
    {
        QFETCH(QString, name);
        QFETCH(bool, sidecar);
        QCOMPARE(archive::isDatabaseSidecar(name), sidecar);
        if (!sidecar)
            return;
        // Typed into the dialog by hand, it is still refused.
        write(m_picked.filePath(name), "x");
        historique screen;
        QVERIFY(!runImport({m_picked.filePath(name)}, screen));
        QVERIFY(QDir(m_database.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The real dialog does not offer them either.
    void theDialogHidesSidecarFiles()
    {
        makeShop(m_database.filePath("shop.sqlite"), {"A"});
        for (const char* name : {"shop.sqlite-wal", "shop.sqlite-shm", "shop.sqlite.lock",
                                 "shop.sqlite.part-Ab12Cd", "shop.sqlite.part-Ab12Cd-journal"})
            write(m_database.filePath(QString::fromLatin1(name)), "x");
        write(m_database.filePath("notes.txt"), "x");
        QStringList offered;
        bool seen = false;
        QTimer look;
        look.setInterval(50);
        QElapsedTimer waited;
        waited.start();
        connect(&look, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            QStringList names;
            if (view && view->model()) {
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row)
                    names << view->model()->index(row, 0, root).data().toString();
            }
            if (names.contains("notes.txt") || waited.hasExpired(5000)) {
                offered = names;
                seen = true;
                dialog->reject();
            }
        });
        look.start();
        const QStringList picked = chooseFilesToOpenExcept(
            nullptr, "Export File", archive::isDatabaseSidecar, m_database.path());
        look.stop();
        QVERIFY(seen);
        QVERIFY(picked.isEmpty());
        offered.sort();
        QCOMPARE(offered, QStringList({"notes.txt", "shop.sqlite"}));
    }

    // A copy that fails ends the pass at that file: the ones before stay copied.
    void aFailureStopsAtThatFileAndKeepsTheOldOne()
    {
        write(m_picked.filePath("one"), "1");
        write(m_picked.filePath("three"), "3");
        write(m_database.filePath("gone"), "old");
        archive::Copier pass({{m_picked.filePath("one"), m_database.filePath("one")},
                              {m_picked.filePath("gone"), m_database.filePath("gone")},
                              {m_picked.filePath("three"), m_database.filePath("three")}});
        QSignalSpy ended(&pass, &archive::Copier::finished);
        pass.start();
        QVERIFY(ended.wait());
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QCOMPARE(ended.at(0).at(1).toInt(), 1);
        QVERIFY(ended.at(0).at(2).toString().contains(m_picked.filePath("gone")));
        QCOMPARE(read(m_database.filePath("one")), QByteArray("1"));
        QCOMPARE(read(m_database.filePath("gone")), QByteArray("old"));
        QCOMPARE(read(m_database.filePath("three")), QByteArray("<missing>"));

        // A destination that cannot be replaced (a folder of that name) fails the same way
        // and leaves no temporary file behind.
        QDir(m_database.path()).mkdir("three");
        archive::Copier copier({{m_picked.filePath("three"), m_database.filePath("three")}});
        QSignalSpy finished(&copier, &archive::Copier::finished);
        copier.start();
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(QDir(m_database.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QDir(m_database.filePath("three")).removeRecursively();
    }

    void cancelCopiesNothing()
    {
        historique screen;
        QVERIFY(!runImport({}, screen));
        QVERIFY(QDir(m_database.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
    }

    // The file dialog took the keyboard and was cancelled: the archive has it again, and
    // Escape goes back to the screen beneath.
    void escapeWorksAfterACancelledExport()
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        stack.addWidget(new QLabel(u"beneath"_s));
        auto* screen = new historique;
        nav.push(screen);
        stack.show();
        stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        // A window in place of the system's file dialog: it takes the keyboard while open,
        // then closes with nothing chosen.
        setOpenFilesHandler([](const QStringList&) {
            QWidget files;
            files.show();
            files.activateWindow();
            if (!QTest::qWaitFor([&files] { return QApplication::activeWindow() == &files; }))
                QTest::qFail("the file window did not take the keys", __FILE__, __LINE__);
            files.close();
            return QStringList();
        });
        QTest::mouseClick(screen->findChild<QToolButton*>(u"export"_s), Qt::LeftButton);
        QTRY_VERIFY(QGuiApplication::focusWindow() == stack.windowHandle());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QTRY_COMPARE(nav.depth(), 1);
    }

    void anUnsetDatabaseFolderIsRefused()
    {
        qunsetenv("SHOP_ARCHIVE_FOLDER");
        historique screen;
        bool asked = false;
        setOpenFilesHandler([&](const QStringList&) {
            asked = true;
            return QStringList{"/etc/hostname"};
        });
        screen.importFiles();
        qputenv("SHOP_ARCHIVE_FOLDER", m_database.path().toUtf8());
        QVERIFY(!asked);
        QVERIFY(!screen.statusLabel()->isHidden());
    }

    // shop-server keeps its database in SQLite's write-ahead mode, where the day's sales can sit
    // in the -wal file beside the database until they are folded into it, and a reader (another
    // screen's long read, a backup) can keep them there. An export taken right after the last
    // sale, while the server runs, must still hold every sale, in one file readable by its
    // owner only. The Documents folder it goes to is made when missing.
    void exportWhileTheServerRunsHoldsEverySale()
    {
        QTemporaryDir serverData;
        QTemporaryDir home;
        const QString databaseFile = serverData.filePath("shop.sqlite");
        RunningServer server(databaseFile);
        QVERIFY(!server.url().isEmpty());
        testing::pointServerAt(server.url());
        // A reader that started before the sales: no fold can take them into the file yet.
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(databaseFile);
        QVERIFY(reader.open());
        QVERIFY(reader.transaction());
        QSqlQuery snapshot(reader);
        QVERIFY(snapshot.exec("SELECT COUNT(*) FROM `sale_lines`") && snapshot.next());

        const int sales = 13;
        int stored = 0;
        for (int i = 0; i < sales; ++i) {
            const FormFields line{{"id", "1"},           {"nomproduit", u"Jean %1"_s.arg(i)},
                                  {"prixg", "2000"},     {"prixt", "3200"},
                                  {"priixbini", "1200"}, {"time", "x"}};
            LocalServer::write("advente.php", line, LocalServer::newWriteKey(), this,
                               [&stored](const WriteResult& result) { stored += result.ok; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored, sales, 10000);

        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        historique screen;
        setOpenFilesHandler([&](const QStringList&) { return QStringList{databaseFile}; });
        QSignalSpy ended(&screen, &historique::passEnded);
        screen.exportFiles();
        const bool ok = ended.wait(10000) && ended.at(0).at(0).toBool();
        qputenv("HOME", oldHome);
        snapshot = QSqlQuery();
        reader.rollback();
        reader.close();
        reader = QSqlDatabase();
        QSqlDatabase::removeDatabase("reader");
        QVERIFY2(ok, qPrintable(screen.statusLabel()->text()));

        const QString copy = home.filePath("Documents/shop.sqlite");
        QVERIFY(QFileInfo::exists(copy));
        const int mode = modeOf(copy);
        const QStringList documents =
            QDir(home.filePath("Documents")).entryList(QDir::Files | QDir::Hidden);
        int counted = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM `sale_lines`") && q.next())
                counted = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("copy");
        QCOMPARE(counted, sales);
        QCOMPARE(mode, 0600);
        QCOMPARE(documents, QStringList{"shop.sqlite"}); // one file, nothing beside it
    }

    void theLiquidFillsAndTheWaveStops()
    {
        LiquidText text("Succès");
        QCOMPARE(text.level(), 0.0);
        QVERIFY(text.waving());
        QTRY_VERIFY_WITH_TIMEOUT(text.level() >= 1.0, 8000);
        QVERIFY(!text.waving());
    }
};

QTEST_MAIN(TestArchive)
#include "tst_archive.moc"
