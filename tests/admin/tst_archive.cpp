#include "admin/archiverules.h"
#include "admin/historique.h"
#include "admin/successdialog.h"
#include "platform/filedialogs.h"
#include "records/localserver.h"
#include "testenv.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
        if (!ended.wait(5000))
            return false;
        return ended.at(0).at(0).toBool();
    }

private slots:
    void initTestCase()
    {
        testing::usePreferencesInTempDir();
        qputenv("SHOP_ARCHIVE_FOLDER", m_database.path().toUtf8());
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
            QCOMPARE(QFileInfo(*target).absolutePath(), QFileInfo(m_database.path()).canonicalFilePath());
    }

    void aLinkLeadingOutIsRefused()
    {
        QTemporaryDir outside;
        write(outside.filePath("secret"), "keep");
        QVERIFY(QFile::link(outside.filePath("secret"), m_database.filePath("ibdata1")));
        QVERIFY(!archive::destination(m_database.path(), "ibdata1").has_value());
        QVERIFY(!archive::destination(m_picked.path() + "/missing-folder", "x").has_value());
    }

    void threeFilesCopyInOrderThenOneDialog()
    {
        write(m_picked.filePath("a"), "A");
        write(m_picked.filePath("b"), QByteArray(9 * 1024 * 1024, 'b')); // several slices
        write(m_picked.filePath("c"), "C");
        write(m_database.filePath("b"), "old b"); // replaced without a question
        historique screen;
        QVERIFY(runImport({m_picked.filePath("a"), m_picked.filePath("b"), m_picked.filePath("c")},
                          screen));
        QCOMPARE(read(m_database.filePath("a")), QByteArray("A"));
        QCOMPARE(read(m_database.filePath("b")).size(), 9 * 1024 * 1024);
        QCOMPARE(read(m_database.filePath("c")), QByteArray("C"));
        QCOMPARE(screen.findChildren<SuccessDialog*>().size(), 1);
        QCOMPARE(QDir(m_database.path()).entryList(QDir::Files).size(), 3); // no temporary left
    }

    void aFailureStopsAtThatFileAndKeepsTheOldOne()
    {
        // The second picked file cannot be read (it went away after the pick).
        write(m_picked.filePath("one"), "1");
        write(m_picked.filePath("three"), "3");
        write(m_database.filePath("gone"), "old");
        historique screen;
        QVERIFY(!runImport({m_picked.filePath("one"), m_picked.filePath("gone"),
                            m_picked.filePath("three")},
                           screen));
        QCOMPARE(read(m_database.filePath("one")), QByteArray("1"));
        QCOMPARE(read(m_database.filePath("gone")), QByteArray("old"));
        QCOMPARE(read(m_database.filePath("three")), QByteArray("<missing>"));
        QVERIFY(screen.findChildren<SuccessDialog*>().isEmpty());
        QVERIFY(screen.statusLabel()->text().contains(m_picked.filePath("gone")));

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
            QTest::qWaitFor([&files] { return QApplication::activeWindow() == &files; });
            files.close();
            return QStringList();
        });
        QTest::mouseClick(screen->findChild<QToolButton*>(u"export"_s), Qt::LeftButton);
        QTRY_VERIFY(QGuiApplication::focusWindow() == stack.windowHandle());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QTRY_COMPARE(nav.depth(), 1);
    }

    void theSameNameFromTwoFoldersEndsAsTheLater()
    {
        QDir(m_picked.path()).mkdir("first");
        QDir(m_picked.path()).mkdir("second");
        write(m_picked.filePath("first/x"), "first");
        write(m_picked.filePath("second/x"), "second");
        historique screen;
        QVERIFY(runImport({m_picked.filePath("first/x"), m_picked.filePath("second/x")}, screen));
        QCOMPARE(read(m_database.filePath("x")), QByteArray("second"));
    }

    void anUnsetDatabaseFolderIsRefused()
    {
        qunsetenv("SHOP_ARCHIVE_FOLDER");
        historique screen;
        bool asked = false;
        setOpenFilesHandler([&](const QStringList&) { asked = true; return QStringList{"/etc/hostname"}; });
        screen.importFiles();
        qputenv("SHOP_ARCHIVE_FOLDER", m_database.path().toUtf8());
        QVERIFY(!asked);
        QVERIFY(!screen.statusLabel()->isHidden());
    }

    // shop-server keeps its database in SQLite's write-ahead mode, where the day's sales can sit
    // in the -wal file beside the database. An export taken a second after the last sale,
    // while the server runs, must still hold every sale. The Documents folder it goes to is
    // made when missing.
    void exportWhileTheServerRunsHoldsEverySale()
    {
        QTemporaryDir serverData;
        QTemporaryDir home;
        const QString databaseFile = serverData.filePath("shop.sqlite");
        QProcess server;
        server.start(QString::fromUtf8(SHOP_SERVER_EXE),
                     {"--db", databaseFile, "--port", "0", "--sms-account", "x"});
        QVERIFY(server.waitForStarted());
        QString url;
        QVERIFY(QTest::qWaitFor([&] {
            server.waitForReadyRead(100);
            const QByteArray line = server.readLine().trimmed();
            if (line.startsWith("listening on "))
                url = QString::fromLatin1(line.mid(13));
            return !url.isEmpty() || server.state() != QProcess::Running;
        }, 20000));
        QVERIFY(!url.isEmpty());
        testing::pointServerAt(QUrl(url));

        const int sales = 13;
        int stored = 0;
        for (int i = 0; i < sales; ++i) {
            const FormFields line{{"id", "1"}, {"nomproduit", u"Jean %1"_s.arg(i)},
                                  {"prixg", "2000"}, {"prixt", "3200"},
                                  {"priixbini", "1200"}, {"time", "x"}};
            LocalServer::write("advente.php", line, LocalServer::newWriteKey(), this,
                               [&stored](const WriteResult& result) { stored += result.ok; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored, sales, 10000);
        QTest::qWait(1000);

        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        historique screen;
        setOpenFilesHandler([&](const QStringList&) { return QStringList{databaseFile}; });
        QSignalSpy ended(&screen, &historique::passEnded);
        screen.exportFiles();
        const bool ok = ended.wait(10000) && ended.at(0).at(0).toBool();
        qputenv("HOME", oldHome);
        server.terminate();
        server.waitForFinished();
        QVERIFY2(ok, qPrintable(screen.statusLabel()->text()));

        const QString copy = home.filePath("Documents/shop.sqlite");
        QVERIFY(QFileInfo::exists(copy));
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
