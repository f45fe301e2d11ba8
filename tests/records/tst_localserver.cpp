#include "records/localserver.h"

#include "recordingpeer.h"
#include "testenv.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

// The one request convention of the local server, checked on the wire.
class LocalServerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void scriptUrl_data();
    void scriptUrl();
    void readIsPlainGet();
    void readDecodesWithAnswerCharset_data();
    void readDecodesWithAnswerCharset();
    void readGivesStatusAndRowsOfAnyAnswer();
    void readFailures_data();
    void readFailures();
    void postSendsFieldsInOrderEncoded();
    void writeOutcome_data();
    void writeOutcome();
    void failureWithoutAddressComesLater();
    void closedScreenGetsNoLateAnswer();

private:
    std::optional<ReadResult> readNow(const QString& script);
    std::optional<WriteResult> writeNow(const QString& script, const FormFields& fields);

    RecordingPeer m_peer;
};

void LocalServerTest::initTestCase()
{
    QVERIFY(m_peer.listen());
}

void LocalServerTest::init()
{
    pointServerAt(m_peer.baseUrl());
    m_peer.clearRequests();
}

std::optional<ReadResult> LocalServerTest::readNow(const QString& script)
{
    std::optional<ReadResult> result;
    LocalServer::read(script, this, [&result](const ReadResult& r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

std::optional<WriteResult> LocalServerTest::writeNow(const QString& script,
                                                     const FormFields& fields)
{
    std::optional<WriteResult> result;
    LocalServer::write(script, fields, this, [&result](const WriteResult& r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

void LocalServerTest::scriptUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url"); // empty: fails

    QTest::newRow("host and port")
        << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080/torvane/user.php"_s;
    QTest::newRow("trailing slash")
        << u"http://localhost/"_s << u"http://localhost/torvane/user.php"_s;
    QTest::newRow("under a folder")
        << u"http://shop.lan:81/old/"_s << u"http://shop.lan:81/old/torvane/user.php"_s;
    QTest::newRow("query and fragment dropped")
        << u"http://localhost/?a=1#x"_s << u"http://localhost/torvane/user.php"_s;
    QTest::newRow("unset") << QString() << QString();
    QTest::newRow("not http") << u"ftp://localhost"_s << QString();
    QTest::newRow("no host") << u"localhost:8080"_s << QString();
}

void LocalServerTest::scriptUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, url);

    qputenv("SHOP_SERVER_URL", base.toUtf8());
    const Result<QUrl> built = LocalServer::scriptUrl(u"user.php"_s);
    QCOMPARE(built.ok(), !url.isEmpty());
    if (built)
        QCOMPARE(built->toString(), url);
}

void LocalServerTest::readIsPlainGet()
{
    m_peer.serveRead(u"user.php"_s, Fixture{200, "[]", "application/json"});
    const std::optional<ReadResult> result = readNow(u"user.php"_s);
    QVERIFY(result);
    QVERIFY(result->ok());

    QCOMPARE(m_peer.requests().size(), 1);
    const RecordedRequest& request = m_peer.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/torvane/user.php"));
    QVERIFY(request.body.isEmpty());
    for (const char* name : {"Authorization", "Cookie", "Content-Type"})
        QVERIFY2(!request.hasHeader(name), name);
}

void LocalServerTest::readDecodesWithAnswerCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("nom");

    QTest::newRow("no Content-Type: Latin-1")
        << QByteArray() << QByteArray("[{\"nom\":\"\xE9t\xE9\"}]") << u"été"_s;
    QTest::newRow("no charset: Latin-1")
        << QByteArray("application/json") << QByteArray("[{\"nom\":\"\xE9t\xE9\"}]") << u"été"_s;
    QTest::newRow("utf-8 Arabic") << QByteArray("application/json; charset=utf-8")
                                  << u"[{\"nom\":\"هاتف نقال\"}]"_s.toUtf8() << u"هاتف نقال"_s;
    QTest::newRow("UTF-8 upper case") << QByteArray("text/html; charset=UTF-8")
                                      << u"[{\"nom\":\"Câble\"}]"_s.toUtf8() << u"Câble"_s;
}

void LocalServerTest::readDecodesWithAnswerCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, nom);

    m_peer.serveRead(u"getclient.php"_s, Fixture{200, body, contentType});
    const std::optional<ReadResult> result = readNow(u"getclient.php"_s);
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->error));
    QCOMPARE(result->rows.size(), 1);
    QCOMPARE(result->rows.first().text(u"nom"), nom);
}

// Only the search loaders require 200: a reader gets the status and the rows it came with.
void LocalServerTest::readGivesStatusAndRowsOfAnyAnswer()
{
    m_peer.serveRead(u"vent.php"_s, Fixture{500, R"([{"nom":"x"}])", "application/json"});
    const std::optional<ReadResult> result = readNow(u"vent.php"_s);
    QVERIFY(result);
    QCOMPARE(result->status, 500);
    QVERIFY(result->ok());
    QCOMPARE(result->rows.size(), 1);
}

void LocalServerTest::readFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("expectedStatus");

    QTest::newRow("HTML error page")
        << 200 << QByteArray("<html><b>Warning</b></html>") << true << 200;
    QTest::newRow("not found") << 404 << QByteArray("not found") << true << 404;
    QTest::newRow("object, not array") << 200 << QByteArray(R"({"a":"b"})") << true << 200;
    QTest::newRow("no server") << 0 << QByteArray() << false << 0;
}

void LocalServerTest::readFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, serverUp);
    QFETCH(int, expectedStatus);

    if (serverUp)
        m_peer.serveRead(u"stock.php"_s, Fixture{status, body, "text/html"});
    else
        pointServerAt(unusedBaseUrl());
    const std::optional<ReadResult> result = readNow(u"stock.php"_s);
    QVERIFY(result);
    QVERIFY(!result->ok());
    QVERIFY(!result->error.isEmpty());
    QCOMPARE(result->status, expectedStatus);
    QVERIFY(result->rows.isEmpty());
}

void LocalServerTest::postSendsFieldsInOrderEncoded()
{
    const FormFields fields{
        {u"nom"_s, u"محمد & Fils"_s}, {u"telephone"_s, u"+213 555 12"_s},
        {u"NIF"_s, u"a=b&c=d"_s},     {u"NIS"_s, QString()},
        {u"RCN"_s, u"100% + é"_s},    {u"adrasse"_s, u"Rue 1\nBab Ezzouar"_s},
    };
    m_peer.serveWrite(u"addclient.php"_s, Fixture{200, "ok", "text/html"});
    const std::optional<WriteResult> result = writeNow(u"addclient.php"_s, fields);
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));

    QCOMPARE(m_peer.requests().size(), 1);
    const RecordedRequest& request = m_peer.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/torvane/addclient.php"));
    QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    QCOMPARE(request.form, fields);
    // Only the separators are literal: every reserved character of a value is escaped.
    QCOMPARE(request.body.count('&'), fields.size() - 1);
    QCOMPARE(request.body.count('='), fields.size());
    QVERIFY(!request.body.contains('+'));
    QVERIFY(!request.body.contains(' '));
    QVERIFY(request.body.startsWith("nom=%D9%85%D8%AD%D9%85%D8%AF%20%26%20Fils&telephone=%2B213"));
}

void LocalServerTest::writeOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<bool>("ok");

    QTest::newRow("200") << 200 << true << true;
    QTest::newRow("201") << 201 << true << true;
    QTest::newRow("404") << 404 << true << false;
    QTest::newRow("500") << 500 << true << false;
    QTest::newRow("no server") << 0 << false << false;
}

void LocalServerTest::writeOutcome()
{
    QFETCH(int, status);
    QFETCH(bool, serverUp);
    QFETCH(bool, ok);

    if (serverUp)
        m_peer.serveWrite(u"retour.php"_s, Fixture{status, "[]", "application/json"});
    else
        pointServerAt(unusedBaseUrl());
    const std::optional<WriteResult> result = writeNow(u"retour.php"_s, {{u"nom"_s, u"12"_s}});
    QVERIFY(result);
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->status, status);
    QCOMPARE(result->error.isEmpty(), ok);
}

void LocalServerTest::failureWithoutAddressComesLater()
{
    pointServerAt(QUrl());
    bool readDone = false;
    bool writeDone = false;
    LocalServer::read(u"user.php"_s, this, [&readDone](const ReadResult& r) {
        QVERIFY(!r.ok());
        readDone = true;
    });
    LocalServer::write(u"historique.php"_s, {{u"nom"_s, u"a"_s}}, this,
                       [&writeDone](const WriteResult& r) {
                           QVERIFY(!r.ok);
                           writeDone = true;
                       });
    QVERIFY(!readDone && !writeDone); // never before the caller has returned
    QTRY_VERIFY(readDone && writeDone);
}

// A screen closed before the answer is never called back; its write still reaches the server.
void LocalServerTest::closedScreenGetsNoLateAnswer()
{
    m_peer.serveRead(u"venteh.php"_s, Fixture{200, "[]", "application/json"});
    m_peer.serveWrite(u"advente.php"_s, Fixture{200, "", "text/html"});
    int calls = 0;
    auto screen = std::make_unique<QObject>();
    LocalServer::read(u"venteh.php"_s, screen.get(), [&calls](const ReadResult&) { ++calls; });
    LocalServer::write(u"advente.php"_s, {{u"id"_s, u"1"_s}}, screen.get(),
                       [&calls](const WriteResult&) { ++calls; });
    screen.reset();

    QVERIFY(m_peer.waitForRequests(2));
    // Give the answers time to arrive at the client.
    const bool called = QTest::qWaitFor([&calls] { return calls > 0; }, 300);
    QVERIFY(!called);
    const auto posts = std::count_if(m_peer.requests().cbegin(), m_peer.requests().cend(),
                                     [](const RecordedRequest& r) { return r.method == "POST"; });
    QCOMPARE(posts, 1);
}

QTEST_GUILESS_MAIN(LocalServerTest)
#include "tst_localserver.moc"
