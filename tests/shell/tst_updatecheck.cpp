/*
 * Exercises checkForUpdates against a local TLS server that answers every manifest request with a
 * body chosen per test. init starts a fresh ManifestServer and points SHOP_MANIFEST_URL at it.
 * runCheck clears the captured log, starts the check and polls until one of the check's ending log
 * lines appears. Each test then reads the server's request count and the dialogs QuestionSeam
 * recorded. initTestCase adds the server's own certificate as a trusted authority in the default
 * TLS configuration once, so certificate verification stays on in every test;
 * untrustedCertificateEndsTheCheck swaps that configuration out and back.
 */
#include "logcapture.h"
#include "platform/questionseam.h"
#include "shell/updatecheck.h"
#include "widgets/language.h"
#include "widgets/navigator.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStackedWidget>
#include <QTest>

using namespace shop;

namespace {

QByteArray fixture(const char* name)
{
    // Fixtures come from the compiled-in resource prefix; a missing one aborts the whole run
    // through qFatal rather than failing one test.
    QFile file(QStringLiteral(":/shelltests/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A manifest location over TLS: answers every GET with the same body.
class ManifestServer : public QSslServer
{
public:
    // Sent as the answer to every request; each test sets it before starting the check.
    QByteArray body;
    // Counts answered requests, at most one per connection, so a test can prove that exactly one
    // request, or none, reached the server.
    int requests = 0;

    ManifestServer()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(fixture("manifest-test.crt")));
        tls.setPrivateKey(QSslKey(fixture("manifest-test.key"), QSsl::Rsa));
        setSslConfiguration(tls);
        // Several connections can be pending when the signal fires, so the loop drains them all.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one; url() reads it back through
        // serverPort().
        listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("https://127.0.0.1:%1/manifest.json").arg(serverPort()); }

private:
    void serve(QTcpSocket* socket)
    {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request can arrive over several readyRead signals, so the bytes received so far
            // are kept on the socket itself as a dynamic property.
            const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            // Answers only once the blank line that ends the headers has arrived, and the "served"
            // flag keeps later bytes on the same connection from producing a second reply or a
            // second count.
            if (!head.contains("\r\n\r\n") || socket->property("served").toBool())
                return;
            socket->setProperty("served", true);
            ++requests;
            // Content-Length matches the body so the client knows where it ends; Connection: close
            // pairs with the disconnect that follows.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        // Each socket deletes itself once closed, so the server keeps no list of connections.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// The check ended: each way out leaves one console line.
bool checkEnded()
{
    // Returns true on the first captured line that matches any of the five endings, whichever way
    // the check finished.
    for (const QString& line : shop::testing::capturedLog())
        if (line.contains(QLatin1String("update check: version"))
            || line.contains(QLatin1String("has no version"))
            || line.contains(QLatin1String("no manifest"))
            || line.contains(QLatin1String("not an https address"))
            || line.contains(QLatin1String("no manifest location set")))
            return true;
    return false;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<ManifestServer> m_server;

    void runCheck(QWidget* parent, const Language& language, bool tellWhenUpToDate)
    {
        // Cleared first so a line left by an earlier check cannot satisfy the wait before this
        // check ends.
        shop::testing::capturedLog().clear();
        checkForUpdates(parent, language, tellWhenUpToDate);
        // Polls with the event loop running, which lets the network reply arrive; if no ending
        // line shows up within the macro's timeout, the test fails here.
        QTRY_VERIFY(checkEnded());
    }

private slots:
    void initTestCase()
    {
        // The test's own certificate stands in for a public authority; checks stay on.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(QSslCertificate(fixture("manifest-test.crt")));
        // Set before log capture starts and kept for the whole run; every ManifestServer presents
        // this same certificate.
        QSslConfiguration::setDefaultConfiguration(tls);
        shop::testing::startLogCapture();
    }

    void init()
    {
        // A new server for each test resets requests to zero and gets a new port, which is why the
        // environment variable is set again just after.
        m_server = std::make_unique<ManifestServer>();
        QVERIFY(m_server->isListening());
        qputenv("SHOP_MANIFEST_URL", m_server->url().toUtf8());
        // Drops the questions recorded by the previous test, so asked() holds only this check's
        // dialogs.
        QuestionSeam::clearAsked();
    }

    void cleanup() { m_server.reset(); }

    void home_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no dialog
        // The rows treat 3.7 as not newer. 3.71, 4.0 and 4e0 each give a dialog, with 4e0 shown as
        // 4.0. An integer 4, a version given as text, a body that is not JSON or is an array, and
        // a manifest without a version give no dialog.
        QTest::newRow("3.7 is this version") << QByteArray(R"({"version": 3.7, "name": "x"})") << QString();
        QTest::newRow("3.71") << QByteArray(R"({"version": 3.71, "name": "Printemps"})")
                              << "la nouvelle version Printemps 3.71";
        QTest::newRow("integer 4") << QByteArray(R"({"version": 4, "name": "x"})") << QString();
        QTest::newRow("4.0") << QByteArray(R"({"version": 4.0, "name": "Ete"})")
                             << "la nouvelle version Ete 4.0";
        QTest::newRow("exponent") << QByteArray(R"({"version": 4e0, "name": "Ete"})")
                                  << "la nouvelle version Ete 4.0";
        // With no name, the title carries "null" where the name would be.
        QTest::newRow("no name") << QByteArray(R"({"version": 10.0})") << "la nouvelle version null 10.0";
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
        m_server->body = body;
        QWidget home;
        runCheck(&home, Language::french(), false);
        // Every row reaches the server exactly once, whether or not a dialog follows.
        QCOMPARE(m_server->requests, 1);
        if (title.isEmpty()) {
            QVERIFY(QuestionSeam::asked().isEmpty());
        } else {
            QCOMPARE(QuestionSeam::asked().size(), 1);
            QCOMPARE(QuestionSeam::asked().first().title, title);
            // The buttons come in this order, so index 0 is "Oui" and 1 is "Non"; answers_data
            // relies on this.
            QCOMPARE(QuestionSeam::asked().first().buttons, (QStringList{"Oui", "Non"}));
        }
    }

    void arabicTitle()
    {
        m_server->body = R"({"version": 3.8, "name": "R"})";
        QWidget home;
        runCheck(&home, Language::arabic(), false);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        // Compared character for character, spaces included, so any change in how the Arabic title
        // is joined shows up here.
        QCOMPARE(QuestionSeam::asked().first().title, QStringLiteral("  R 3.8  الحديث الجديد "));
    }

    // The settings page's check also says when the program is up to date.
    void settingsPageTellsUpToDate()
    {
        m_server->body = R"({"version": 3.7, "name": "Hiver"})";
        QWidget page;
        // The true flag asks to be told when the manifest version is not newer; home() with the
        // same body expects no dialog.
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
        Navigator nav(&stack);
        // The navigator is local to this test, so the instance is set for this check and cleared
        // at the end, before the navigator goes out of scope.
        Navigator::setInstance(&nav);
        bool created = false;
        QVariantMap given;
        // The factory records that the screen was built and the arguments it received, and returns
        // a bare label as the screen.
        nav.registerScreen(QStringLiteral("update"), [&created, &given](const QVariantMap& args) {
            created = true;
            given = args;
            return new QLabel;
        });
        m_server->body = R"({"version": 3.8, "name": "R", "sha256": "ab12", "sig": "c2ln"})";
        // The next recorded question returns this button index: 0 for "Oui", 1 for "Non".
        QuestionSeam::setNextAnswer(button);
        runCheck(&stack, Language::french(), false);
        QTRY_COMPARE(created, opened);
        // Once the first comparison holds, a short wait and a second comparison catch a screen
        // opened late. This matters for the "Non" row, where created is false from the start.
        QTest::qWait(20);
        QCOMPARE(created, opened);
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
        // Only the scheme changes; port and path stay the same, so any request that was sent would
        // still reach this server.
        qputenv("SHOP_MANIFEST_URL", m_server->url().replace(QLatin1String("https:"), QLatin1String("http:")).toUtf8());
        m_server->body = R"({"version": 9.0})";
        QWidget home;
        runCheck(&home, Language::french(), false);
        // An extra wait, so a request sent after the ending log line would still be counted.
        QTest::qWait(50);
        QCOMPARE(m_server->requests, 0);
        QVERIFY(QuestionSeam::asked().isEmpty());
    }

    // A certificate the program does not trust ends the check without a dialog.
    void untrustedCertificateEndsTheCheck()
    {
        QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration trusting = plain;
        // Only the system authorities remain, so the test certificate is no longer trusted during
        // this check.
        plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
        QSslConfiguration::setDefaultConfiguration(plain);
        m_server->body = R"({"version": 9.0})";
        QWidget home;
        runCheck(&home, Language::french(), false);
        // Restored after the check so that later tests trust the server again.
        QSslConfiguration::setDefaultConfiguration(trusting);
        QVERIFY(QuestionSeam::asked().isEmpty());
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
