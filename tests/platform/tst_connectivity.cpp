/*
 * Tests two host services: the connection report and the start of a detached program. Each test
 * runs with a shared captured log that init empties first, and cleanup lifts any connection kind a
 * test forced with setForTests. Kinds are forced rather than read from the machine, so the
 * expected answers do not depend on where the tests run. The launch tests judge success by a file
 * the started program writes, and failure by the one log entry left behind.
 */
#include "platform/connectivity.h"
#include "platform/processlaunch.h"

#include "logcapture.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using Kind = Connectivity::Kind;

namespace {

// A reference into the capture that startLogCapture fills; because init clears it, a test sees
// only what its own calls logged.
QStringList& g_log = shop::testing::capturedLog();

} // namespace

// The host services a screen asks about the machine: its connection and starting programs.
class TestConnectivity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { shop::testing::startLogCapture(); }
    void cleanupTestCase() { shop::testing::stopLogCapture(); }
    void init() { g_log.clear(); }
    // Hands std::nullopt back to setForTests, so a kind forced by one test is not left set for the
    // next.
    void cleanup() { Connectivity::setForTests(std::nullopt); }

    // Only Wifi and Mobile count as online; Ethernet, Vpn, Bluetooth, Other and None are all
    // expected offline.
    void onlineOnlyForWifiAndMobile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("online");
        QTest::newRow("none") << Kind::None << false;
        QTest::newRow("wifi") << Kind::Wifi << true;
        QTest::newRow("ethernet") << Kind::Ethernet << false;
        QTest::newRow("mobile") << Kind::Mobile << true;
        QTest::newRow("vpn") << Kind::Vpn << false;
        QTest::newRow("bluetooth") << Kind::Bluetooth << false;
        QTest::newRow("other") << Kind::Other << false;
    }

    void onlineOnlyForWifiAndMobile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, online);
        Connectivity::setForTests(kind);
        QCOMPARE(Connectivity::instance().kind(), kind);
        QCOMPARE(Connectivity::instance().online(), online);
    }

    // A change is announced once; setting the same answer again announces nothing.
    void changesAreAnnounced()
    {
        // Starting from None makes the first Wifi a real change, and the spy is made after this
        // call so the None itself is not counted.
        Connectivity::setForTests(Kind::None);
        QSignalSpy spy(&Connectivity::instance(), &Connectivity::kindChanged);
        Connectivity::setForTests(Kind::Wifi);
        Connectivity::setForTests(Kind::Wifi);
        Connectivity::setForTests(Kind::Ethernet);
        // Three sets give two signals: None to Wifi, then nothing for the repeated Wifi, then Wifi
        // to Ethernet.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).value<Kind>(), Kind::Wifi);
        QCOMPARE(spy.at(1).at(0).value<Kind>(), Kind::Ethernet);
    }

    void startsAProgramThatOutlivesTheCall()
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
        if (shell.isEmpty())
            QSKIP("no sh on this machine");
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("started"));
        // The script writes its first argument to "$2.part" and renames it, so the mark file
        // appears only once it is complete; "sh" fills $0, and "-t -l 1000" checks that an
        // argument with spaces and dashes arrives as one word.
        QVERIFY(launchDetached(
            shell, {QStringLiteral("-c"),
                    QStringLiteral("echo \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\""),
                    QStringLiteral("sh"), QStringLiteral("-t -l 1000"), mark}));
        // The program runs detached and outlives the call, so the check polls until the file shows
        // up.
        QTRY_VERIFY(QFile::exists(mark));
        QFile file(mark);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("-t -l 1000\n"));
        // A successful start logs nothing.
        QVERIFY(g_log.isEmpty());
    }

    void aProgramThatCannotStartIsReported()
    {
        // A path that cannot start gives false and exactly one log entry, and that entry names the
        // path.
        QVERIFY(!launchDetached(QStringLiteral("/nonexistent/installer.exe"), {}));
        QCOMPARE(g_log.size(), 1);
        QVERIFY(g_log.first().contains(u"/nonexistent/installer.exe"));
    }
};

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
