/*
 * Tests checkForUpdates, which fetches a JSON manifest from SHOP_MANIFEST_URL over https, compares
 * its numeric version with the running one, and asks the user through QuestionSeam. Each run
 * clears the captured log and waits until checkEnded() finds one of the lines the check writes
 * when it ends, so cases assert without timing guesses. QuestionSeam::asked() records titles,
 * texts and buttons, and setNextAnswer() chooses the answer, so no real dialog needs clicking
 * except where its layout is tested.
 */
#include "admin/updatecheck.h"
#include "logcapture.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "widgets/language.h"
#include "widgets/navigator.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSslConfiguration>
#include <QStackedWidget>
#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// The check ended: each way out leaves one console line.
bool checkEnded()
{
    // Matches substrings: "no manifest" also matches "no manifest location set".
    for (const QString& line : shop::testing::capturedLog())
        if (line.contains(QLatin1String("update check: version")) ||
            line.contains(QLatin1String("has no version")) ||
            line.contains(QLatin1String("no manifest")) ||
            line.contains(QLatin1String("not an https address")) ||
            line.contains(QLatin1String("no manifest location set")))
            return true;
    return false;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;

    void serveManifest(const QByteArray& body)
    {
        m_peer.serve("GET", "/manifest.json", Fixture{200, body});
    }
    // Counts only the requests made to the manifest path.
    int manifestRequests() const { return int(m_peer.requestsTo("/manifest.json").size()); }

    void runCheck(QWidget* parent, const Language& language, bool tellWhenUpToDate)
    {
        // Cleared first so that a line left by an earlier check cannot end the wait early.
        shop::testing::capturedLog().clear();
        checkForUpdates(parent, language, tellWhenUpToDate);
        QTRY_VERIFY(checkEnded());
    }

private slots:
    void initTestCase()
    {
        // The tests' own certificate stands in for a public authority; checks stay on.
        QVERIFY(m_peer.listenTls());
        shop::testing::startLogCapture();
    }

    void init()
    {
        m_peer.clearRequests();
        // Pointed back at the shared peer for each case, because two cases redirect it elsewhere.
        qputenv("SHOP_MANIFEST_URL", (m_peer.baseUrl().toString() + "/manifest.json").toUtf8());
        QuestionSeam::clearAsked();
    }

    // The running version compares as 3.7. A newer number written with a fraction or exponent
    // (3.71, 4.0, 4e0) gets an offer whose title shows one decimal, while a bare integer 4, a
    // string, non-JSON, an array or a missing version gets none.
    void home_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no dialog
        QTest::newRow("3.7 is this version")
            << QByteArray(R"({"version": 3.7, "name": "x"})") << QString();
        QTest::newRow("3.71") << QByteArray(R"({"version": 3.71, "name": "Printemps"})")
                              << "la nouvelle version Printemps 3.71";
        QTest::newRow("integer 4") << QByteArray(R"({"version": 4, "name": "x"})") << QString();
        QTest::newRow("4.0") << QByteArray(R"({"version": 4.0, "name": "Ete"})")
                             << "la nouvelle version Ete 4.0";
        QTest::newRow("exponent") << QByteArray(R"({"version": 4e0, "name": "Ete"})")
                                  << "la nouvelle version Ete 4.0";
        // A missing name appears as null in the title.
        QTest::newRow("no name") << QByteArray(R"({"version": 10.0})")
                                 << "la nouvelle version null 10.0";
        QTest::newRow("version as text") << QByteArray(R"({"version": "4.0"})") << QString();
        QTest::newRow("not JSON") << QByteArray("<html>4.0</html>") << QString();
        QTest::newRow("an array") << QByteArray(R"([{"version": 4.0}])") << QString();
        QTest::newRow("no version") << QByteArray(R"({"name": "x"})") << QString();
    }

    // The home screen's check: a dialog only for a newer version, over TLS.
    void home()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        serveManifest(body);
        QWidget home;
        // With false the home screen stays silent when the program is up to date.
        runCheck(&home, Language::french(), false);
        QCOMPARE(manifestRequests(), 1);
        if (title.isEmpty()) {
            QVERIFY(QuestionSeam::asked().isEmpty());
        } else {
            QCOMPARE(QuestionSeam::asked().size(), 1);
            QCOMPARE(QuestionSeam::asked().first().title, title);
            // The offer's buttons are Oui then Non; answers() relies on index 0 being Oui.
            QCOMPARE(QuestionSeam::asked().first().buttons, (QStringList{"Oui", "Non"}));
        }
    }

    void arabicTitle()
    {
        serveManifest(R"({"version": 3.8, "name": "R"})");
        QWidget home;
        runCheck(&home, Language::arabic(), false);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        // Version 3.8 is newer than the running 3.7; the Arabic title is compared with its exact
        // spacing.
        QCOMPARE(QuestionSeam::asked().first().title, QStringLiteral("  R 3.8  الحديث الجديد "));
    }

    // The offer's notes stand in a scrolling box of 30 % by 20 % of the screen, so that the
    // long text never pushes the buttons off the screen.
    void offerNotesScrollInTheirBox()
    {
        serveManifest(R"({"version": 3.8, "name": "R"})");
        QWidget home;
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        checkForUpdates(&home, Language::french(), false);
        QScrollArea* box = nullptr;
        // The box only appears after the reply arrives, so its lookup is polled.
        QTRY_VERIFY((box = home.findChild<QScrollArea*>(QStringLiteral("questionTextBox"))));
        const QSize free = home.screen()->availableGeometry().size();
        // For example, in a free area of 1920 x 1040 the box is 576 x 208.
        QCOMPARE(box->size(), QSize(qRound(free.width() * 0.30), qRound(free.height() * 0.20)));
        // The notes may be the box's widget itself or a label inside it.
        QVERIFY(box->widget()->findChild<QLabel*>() || qobject_cast<QLabel*>(box->widget()));
        box->window()->close();
    }

    // The settings page's check also says when the program is up to date.
    void settingsPageTellsUpToDate()
    {
        serveManifest(R"({"version": 3.7, "name": "Hiver"})");
        QWidget page;
        // With true, an equal version (3.7) still gets a message.
        runCheck(&page, Language::french(), true);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().title, QStringLiteral("la  version Hiver 3.7"));
        QCOMPARE(QuestionSeam::asked().first().text, QStringLiteral("vous etre a jour"));
    }

    // "Oui" opens the self-update screen in a dialog; "Non" opens nothing.
    void answers_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Oui") << 0 << true;
        QTest::newRow("Non") << 1 << false;
    }

    void answers()
    {
        QFETCH(int, button);
        QFETCH(bool, opened);
        QStackedWidget stack;
        // A Navigator of its own, installed for this case and cleared at the end so the global
        // does not point at a destroyed object.
        Navigator nav(&stack);
        Navigator::setInstance(&nav);
        bool created = false;
        QVariantMap given;
        // The "update" screen only records that it was built and which arguments it was given.
        nav.registerScreen(QStringLiteral("update"), [&created, &given](const QVariantMap& args) {
            created = true;
            given = args;
            return new QLabel;
        });
        serveManifest(R"({"version": 3.8, "name": "R", "sha256": "ab12", "sig": "c2ln"})");
        // An index into the buttons: 0 answers Oui, 1 answers Non.
        QuestionSeam::setNextAnswer(button);
        runCheck(&stack, Language::french(), false);
        QTRY_COMPARE(created, opened);
        // A short wait after the poll, followed by the same check again, catches a screen built
        // late after a Non answer.
        QTest::qWait(20);
        QCOMPARE(created, opened);
        // Only a Oui answer leaves a dialog named updateDialog under the stack.
        QCOMPARE(bool(stack.findChild<QDialog*>(QStringLiteral("updateDialog"))), opened);
        if (opened) {
            // The self-update checks the installer against what the manifest says.
            QCOMPARE(given.value(QStringLiteral("sha256")).toByteArray(), QByteArray("ab12"));
            QCOMPARE(given.value(QStringLiteral("sig")).toByteArray(), QByteArray("c2ln"));
        }
        Navigator::setInstance(nullptr);
    }

    // A plain http: location is refused before any request.
    void httpLocationSendsNothing()
    {
        // Same host and path with http: swapped in, so only the scheme differs.
        qputenv("SHOP_MANIFEST_URL",
                m_peer.baseUrl().toString().replace("https:", "http:").toUtf8() + "/manifest.json");
        serveManifest(R"({"version": 9.0})");
        QWidget home;
        runCheck(&home, Language::french(), false);
        // A brief pause so any stray request arrives before the count.
        QTest::qWait(50);
        QCOMPARE(manifestRequests(), 0);
        QVERIFY(QuestionSeam::asked().isEmpty());
    }

    // A certificate the program does not trust ends the check without a dialog.
    void untrustedCertificateEndsTheCheck()
    {
        // A peer of its own: a session resumed with the shared one would skip the check.
        RecordingPeer peer;
        QVERIFY(peer.listenTls());
        peer.serve("GET", "/manifest.json", Fixture{200, R"({"version": 9.0})"});
        qputenv("SHOP_MANIFEST_URL", (peer.baseUrl().toString() + "/manifest.json").toUtf8());
        // The default configuration is kept and restored afterwards, so later cases still trust
        // the test certificate.
        QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration trusting = plain;
        // Limiting the CA list to the system certificates removes the test certificate's
        // authority, so the handshake fails.
        plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
        QSslConfiguration::setDefaultConfiguration(plain);
        QWidget home;
        runCheck(&home, Language::french(), false);
        QSslConfiguration::setDefaultConfiguration(trusting);
        QVERIFY(QuestionSeam::asked().isEmpty());
        // No request is recorded, because the GET is never sent once the handshake fails.
        QCOMPARE(peer.requestsTo("/manifest.json").size(), 0);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
