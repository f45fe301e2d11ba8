/*
 * Drives SmsClient::send and SmsClient::messagesUrl against a RecordingPeer that listens on this
 * machine. Each test gets its settings from the SHOP_SMS_* environment variables, which init
 * resets to a full valid set. The tests check the request the provider receives, how a non-201
 * answer or an unreachable host is reported, and that a missing setting or a refused host fails
 * before any request. They also check what happens when the callback's context object is deleted
 * early. Console output is gathered through logcapture into g_log, which init empties so each test
 * sees only its own lines.
 */
#include "platform/sms.h"
#include "recordingpeer.h"

#include "logcapture.h"

#include <QTest>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// A reference to the list that logcapture fills; it lives for the whole run, so it must be cleared
// per test.
QStringList& g_log = shop::testing::capturedLog();

// The shapes of real settings: a two-letter prefix and 32 hex digits, a 32-digit token.
const QByteArray kAccount = "AC0123456789abcdef0123456789abcdef";
const QByteArray kToken = "fedcba9876543210fedcba9876543210";
// The only target the peer serves; because it embeds kAccount, a request built with another
// account would miss the fixture.
const QByteArray kPath = "/2010-04-01/Accounts/" + kAccount + "/Messages.json";

} // namespace

// Slots that change one variable rely on init restoring every SMS variable before the next slot.
class TestSmsClient : public QObject
{
    Q_OBJECT

    // Sends a short message with the settings as they stand and waits for its outcome;
    // none when it never came.
    std::optional<Result<QString>> sendAndWait()
    {
        std::optional<Result<QString>> result;
        // Recipient and body are arbitrary here; callers only look at the outcome. The test object
        // is the context and outlives the wait.
        SmsClient::send(QStringLiteral("+213"), QStringLiteral("x"), this,
                        [&](const Result<QString>& r) { result = r; });
        // qWaitFor spins the event loop until its default timeout; false means the callback never
        // ran.
        if (!QTest::qWaitFor([&] { return result.has_value(); }))
            return std::nullopt;
        return result;
    }

    // Whether the send ended, and failed.
    bool sendFails()
    {
        const std::optional<Result<QString>> result = sendAndWait();
        // A missing result counts as not failing, so a hang makes the caller's QVERIFY fail rather
        // than pass.
        return result && !result->ok();
    }

private slots:
    void initTestCase()
    {
        qputenv("SHOP_SETTINGS_FILE", "/nonexistent/settings.ini");
        // The peer must listen before init reads its baseUrl.
        QVERIFY(m_peer.listen());
        // Capture starts once for all tests and stops in cleanupTestCase.
        shop::testing::startLogCapture();
    }
    void cleanupTestCase() { shop::testing::stopLogCapture(); }

    void init()
    {
        g_log.clear();
        m_peer.clearRequests();
        qputenv("SHOP_SMS_HOST", m_peer.baseUrl().toString().toUtf8());
        qputenv("SHOP_SMS_ACCOUNT", kAccount);
        qputenv("SHOP_SMS_FROM", "+15005550006");
        qputenv("SHOP_SMS_AUTH_TOKEN", kToken);
    }

    void sentMessageCarriesTheProviderRequest()
    {
        // A 201 whose sid is the value the send must hand back.
        m_peer.serve("POST", kPath, Fixture{201, R"({"sid": "SM123", "status": "queued"})"});
        // Accents, an ampersand and a double space check that the form encoding round-trips the
        // text unchanged.
        const QString body = QStringLiteral("Bienvenue votre boutique Étoile & Cie  a été");
        std::optional<Result<QString>> answer;
        SmsClient::send(QStringLiteral("+213550123456"), body, this,
                        [&](const Result<QString>& r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY2(answer->ok(), qPrintable(answer->error()));
        QCOMPARE(answer->value(), QStringLiteral("SM123"));

        QCOMPARE(m_peer.requests().size(), 1);
        const auto& request = m_peer.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, kPath);
        // HTTP Basic credentials: base64 of account, colon, token.
        QCOMPARE(request.header("Authorization"),
                 "Basic " + QByteArray(kAccount + ':' + kToken).toBase64());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        // QCOMPARE on the list also fixes the order From, To, Body.
        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("From"), QStringLiteral("+15005550006")},
            {QStringLiteral("To"), QStringLiteral("+213550123456")},
            {QStringLiteral("Body"), body}};
        QCOMPARE(request.form, expected);
        // '+' must travel encoded, or the provider reads a space.
        QVERIFY(request.body.contains("To=%2B213550123456"));
        // A successful send writes nothing to the console.
        QVERIFY(g_log.isEmpty());
    }

    void otherStatusesFailAndLogOnlyTheProviderWords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("logged");
        // Each row gives a non-201 status and the strings from the provider's answer that must
        // reach the log.
        QTest::newRow("invalid number")
            << 400
            << QByteArray("{\"code\": 21211, \"message\": \"The 'To' number +213 is not a valid "
                          "phone number.\", \"more_info\": "
                          "\"https://provider.example/docs/errors/21211\", \"status\": 400}")
            << QStringList{QStringLiteral("21211"),
                           QStringLiteral("The 'To' number +213 is not a valid phone number."),
                           QStringLiteral("https://provider.example/docs/errors/21211")};
        // A provider text that echoes the credentials must not carry them to the console.
        QTest::newRow("echoing credentials")
            << 401
            << QByteArray("{\"code\": 20003, \"message\": \"Authenticate " + kAccount + ':' +
                          kToken + "\", \"more_info\": \"https://provider.example/20003\"}")
            << QStringList{QStringLiteral("20003"),
                           QStringLiteral("https://provider.example/20003")};
        // Only 201 counts as sent; a 200 with a sid still fails, and the log names the status.
        QTest::newRow("200 is not 201")
            << 200 << QByteArray(R"({"sid": "SM1"})") << QStringList{QStringLiteral("200")};
        // A body that is not JSON leaves only the status to log.
        QTest::newRow("html error page")
            << 500 << QByteArray("<html>down</html>") << QStringList{QStringLiteral("500")};
    }

    void otherStatusesFailAndLogOnlyTheProviderWords()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, logged);
        m_peer.serve("POST", kPath, Fixture{status, answer});
        const std::optional<Result<QString>> result = sendAndWait();
        QVERIFY(result && !result->ok());

        const QString log = g_log.join(u'\n');
        for (const QString& words : logged)
            QVERIFY2(log.contains(words), qPrintable(log));
        // Neither credential, nor the Basic header built from them, may reach the log; the error
        // returned to the caller must not carry the token either.
        QVERIFY2(!log.contains(QString::fromLatin1(kToken)), qPrintable(log));
        QVERIFY2(!log.contains(QString::fromLatin1(kAccount)), qPrintable(log));
        QVERIFY(!log.contains(u"Basic"));
        QVERIFY(!result->error().contains(QString::fromLatin1(kToken)));
    }

    void noAnswerIsLoggedWithoutTheAddress()
    {
        // Nothing listens at this address, so the send fails without an HTTP answer.
        qputenv("SHOP_SMS_HOST", shop::testing::unusedBaseUrl().toString().toUtf8());
        QVERIFY(sendFails());
        const QString log = g_log.join(u'\n');
        QVERIFY(log.contains(u"SMS not sent"));
        // The request path contains the account, so logging the address would leak it.
        QVERIFY2(!log.contains(QString::fromLatin1(kAccount)), qPrintable(log));
    }

    void missingSettingFailsWithoutARequest_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("host") << QByteArray("SHOP_SMS_HOST");
        QTest::newRow("account") << QByteArray("SHOP_SMS_ACCOUNT");
        QTest::newRow("sender") << QByteArray("SHOP_SMS_FROM");
        QTest::newRow("token") << QByteArray("SHOP_SMS_AUTH_TOKEN");
    }

    void missingSettingFailsWithoutARequest()
    {
        QFETCH(QByteArray, variable);
        // The peer would answer 201, so an empty request list proves the refusal happened before
        // the network.
        m_peer.serve("POST", kPath, Fixture{201, "{}"});
        // A variable set to an empty value must count as missing.
        qputenv(variable.constData(), "");
        QVERIFY(sendFails());
        QVERIFY(g_log.join(u'\n').contains(u"SMS not sent"));
        QVERIFY(m_peer.requests().isEmpty());
    }

    // The auth token travels in every request: a plain http host is refused unless it is
    // this machine (the stand-in provider of local runs and tests).
    void onlyTlsHostsOrThisMachine_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.sms.example" << true;
        QTest::newRow("https with port and path") << "https://api.sms.example:8443/v" << true;
        QTest::newRow("http elsewhere") << "http://api.sms.example" << false;
        QTest::newRow("http on a LAN address") << "http://192.168.1.20:8080" << false;
        // These two rows require an exact host match: a host that merely begins with a loopback
        // name is refused.
        QTest::newRow("http, loopback as a prefix") << "http://127.0.0.1.sms.example" << false;
        QTest::newRow("http, localhost as a prefix") << "http://localhost.sms.example" << false;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:9000" << true;
        // Any 127.x.y.z address counts as this machine.
        QTest::newRow("http on 127.8.9.10") << "http://127.8.9.10" << true;
        QTest::newRow("http on ::1") << "http://[::1]:9000" << true;
        // The localhost match ignores letter case.
        QTest::newRow("http on localhost") << "http://LocalHost:9000" << true;
        // Only https, or http to this machine, is accepted; other schemes are refused.
        QTest::newRow("ftp") << "ftp://api.sms.example" << false;
    }
    void onlyTlsHostsOrThisMachine()
    {
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        const Result<QUrl> url = SmsClient::messagesUrl(host, QString::fromLatin1(kAccount));
        QCOMPARE(url.ok(), accepted);
        // Accepted hosts are not sent to, since they point at addresses with no provider.
        if (accepted)
            return;
        // Refused before anything is sent: the answer comes without a network turn.
        qputenv("SHOP_SMS_HOST", host.toUtf8());
        QVERIFY(sendFails());
        QVERIFY(g_log.join(u'\n').contains(u"SMS not sent"));
        QVERIFY(!g_log.join(u'\n').contains(QString::fromLatin1(kToken)));
    }

    // The login replaces its screen before the SMS is answered: the message still goes out.
    void messageGoesOutAfterTheScreenIsGone()
    {
        m_peer.serve("POST", kPath, Fixture{201, "{}"});
        // On the heap so it can be deleted while the send is in flight.
        auto* screen = new QObject;
        bool called = false;
        SmsClient::send(QStringLiteral("+213"), QStringLiteral("x"), screen,
                        [&](const Result<QString>&) { called = true; });
        delete screen;
        // The request must still reach the peer after its context is gone.
        QVERIFY(m_peer.waitForRequests(1));
        // Gives the answer time to arrive; the callback must not run once its context is deleted.
        QTest::qWait(50);
        QVERIFY(!called);
    }

private:
    // One listener for the whole run; init clears its recorded requests between tests.
    RecordingPeer m_peer;
};

QTEST_GUILESS_MAIN(TestSmsClient)
#include "tst_smsclient.moc"
