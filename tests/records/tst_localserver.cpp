/*
 * Checks LocalServer's reads and writes on the wire, against a RecordingPeer that records every
 * request and serves fixtures by method and path. readNow and writeNow start one call with this
 * test as context and wait up to ten seconds for its callback, giving an empty optional if none
 * comes. Reads are plain GETs decoded into rows with the answer's charset, and writes are form
 * POSTs carrying an Idempotency-Key. Later tests cover kept answers: an ETag leads to
 * If-None-Match on the next read, a 304 hands back the same row store, and 226 answers of appended
 * rows or row changes are merged only when they fit. They also cover reads that share one request,
 * contexts destroyed before their answer, and the no-progress timeout that cleanup sets back after
 * each test.
 */
#include "records/localserver.h"
#include "records/rowdecoder.h"

#include "recordingpeer.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

// Registers Fixture so failedReadKeepsNothingStale can take it as a data column.
Q_DECLARE_METATYPE(shop::testing::Fixture)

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
    void notModifiedHandsBackTheKeptRows();
    void serverWithoutETagIsAskedInFull();
    void appendedRowsTakenOnlyWhenTheyFit_data();
    void appendedRowsTakenOnlyWhenTheyFit();
    void rowChangesApplied_data();
    void rowChangesApplied();
    void readsOnTheirWayShareOneRequest();
    void readAfterAWriteSendsItsOwnRequest();
    void failedReadKeepsNothingStale_data();
    void failedReadKeepsNothingStale();
    void largeAnswerArrivesOnTheUiThread();
    void largeAnswerDecodedAsItArrives_data();
    void largeAnswerDecodedAsItArrives();
    void stuckServerTimesOut_data();
    void stuckServerTimesOut();
    void cleanup();

private:
    std::optional<ReadResult> readNow(const QString& script);
    std::optional<WriteResult> writeNow(const QString& script, const FormFields& fields,
                                        const QByteArray& key = "key-1");

    // One peer for the whole case; init clears its recorded requests so each test counts from
    // zero.
    RecordingPeer m_peer;
};

void LocalServerTest::initTestCase()
{
    QVERIFY(m_peer.listen());
}

void LocalServerTest::init()
{
    // Tests point the server at an unused address or at an empty URL, so each test starts back at
    // m_peer.
    pointServerAt(m_peer.baseUrl());
    m_peer.clearRequests();
}

std::optional<ReadResult> LocalServerTest::readNow(const QString& script)
{
    std::optional<ReadResult> result;
    // result is captured by reference and stays alive because the wait below does not return
    // before the callback or the ten seconds.
    LocalServer::read(script, this, [&result](const ReadResult& r) { result = r; });
    // An empty optional lets each test check with QVERIFY(result) at its own line instead of
    // failing here.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

std::optional<WriteResult>
LocalServerTest::writeNow(const QString& script, const FormFields& fields, const QByteArray& key)
{
    std::optional<WriteResult> result;
    LocalServer::write(script, fields, key, this, [&result](const WriteResult& r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

void LocalServerTest::scriptUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url"); // empty: fails

    // The script's address is the base followed by /torvane/ and the script name.
    QTest::newRow("host and port")
        << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080/torvane/user.php"_s;
    QTest::newRow("trailing slash")
        << u"http://localhost/"_s << u"http://localhost/torvane/user.php"_s;
    // A folder in the base stays in front of /torvane/.
    QTest::newRow("under a folder")
        << u"http://shop.lan:81/old/"_s << u"http://shop.lan:81/old/torvane/user.php"_s;
    QTest::newRow("query and fragment dropped")
        << u"http://localhost/?a=1#x"_s << u"http://localhost/torvane/user.php"_s;
    // An unset base, a scheme other than http and a base whose host cannot be read all fail to
    // build an address.
    QTest::newRow("unset") << QString() << QString();
    QTest::newRow("not http") << u"ftp://localhost"_s << QString();
    QTest::newRow("no host") << u"localhost:8080"_s << QString();
}

void LocalServerTest::scriptUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, url);

    // The base is given through SHOP_SERVER_URL before scriptUrl builds the address.
    qputenv("SHOP_SERVER_URL", base.toUtf8());
    const Result<QUrl> built = LocalServer::scriptUrl(u"user.php"_s);
    // A failed build is only checked for failing; the address text is compared only when one was
    // built.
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
    // A read sends no credentials, no cookie and no content type.
    for (const char* name : {"Authorization", "Cookie", "Content-Type"})
        QVERIFY2(!request.hasHeader(name), name);
}

void LocalServerTest::readDecodesWithAnswerCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("nom");

    // Without a charset the body bytes are taken as Latin-1, one character per byte.
    QTest::newRow("no Content-Type: Latin-1")
        << QByteArray() << QByteArray("[{\"nom\":\"\xE9t\xE9\"}]") << u"été"_s;
    QTest::newRow("no charset: Latin-1")
        << QByteArray("application/json") << QByteArray("[{\"nom\":\"\xE9t\xE9\"}]") << u"été"_s;
    QTest::newRow("utf-8 Arabic") << QByteArray("application/json; charset=utf-8")
                                  << u"[{\"nom\":\"هاتف نقال\"}]"_s.toUtf8() << u"هاتف نقال"_s;
    // The charset name is matched ignoring case, and the content type need not be JSON.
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
    // A valid array with status 500 is a successful read carrying that status.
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

    // Every failure row must give an error text and no rows, with the status the server sent, or 0
    // when nothing answered.
    QTest::newRow("HTML error page")
        << 200 << QByteArray("<html><b>Warning</b></html>") << true << 200;
    QTest::newRow("not found") << 404 << QByteArray("not found") << true << 404;
    // A JSON object instead of an array fails even with 200.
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
    // Values holding '&', '=', '+', '%', a space, a newline, Arabic letters and an empty value,
    // all of which must survive the form encoding.
    const FormFields fields{
        {u"nom"_s, u"محمد & Fils"_s}, {u"telephone"_s, u"+213 555 12"_s},
        {u"NIF"_s, u"a=b&c=d"_s},     {u"NIS"_s, QString()},
        {u"RCN"_s, u"100% + é"_s},    {u"adrasse"_s, u"Rue 1\nBab Ezzouar"_s},
    };
    m_peer.serveWrite(u"addclient.php"_s, Fixture{200, "ok", "text/html"});
    const std::optional<WriteResult> result =
        writeNow(u"addclient.php"_s, fields, "3f0c6d1e-5b7a-4c1e-9a51-0d2f4e8b7c66");
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));

    QCOMPARE(m_peer.requests().size(), 1);
    const RecordedRequest& request = m_peer.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Idempotency-Key"), "3f0c6d1e-5b7a-4c1e-9a51-0d2f4e8b7c66");
    QCOMPARE(request.target, QByteArray("/torvane/addclient.php"));
    QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    // The peer's decoded form must equal the fields sent, in the same order.
    QCOMPARE(request.form, fields);
    // Only the separators are literal: every reserved character of a value is escaped.
    QCOMPARE(request.body.count('&'), fields.size() - 1);
    // Six fields give five '&' between them and six '=', one per field, the empty NIS included.
    QCOMPARE(request.body.count('='), fields.size());
    // A space goes as %20 and a literal '+' as %2B, so no '+' remains in the body.
    QVERIFY(!request.body.contains('+'));
    QVERIFY(!request.body.contains(' '));
    // The Arabic letters go as percent-encoded UTF-8 bytes, the space as %20, '&' as %26 and the
    // phone's '+' as %2B.
    QVERIFY(request.body.startsWith("nom=%D9%85%D8%AD%D9%85%D8%AF%20%26%20Fils&telephone=%2B213"));
}

void LocalServerTest::writeOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<bool>("ok");

    // 200 and 201 succeed, 404 and 500 fail with their status, and no server fails with status 0;
    // the error text is empty exactly when the write succeeds.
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
    // With no address at all, both calls must fail through their callbacks.
    pointServerAt(QUrl());
    bool readDone = false;
    bool writeDone = false;
    LocalServer::read(u"user.php"_s, this, [&readDone](const ReadResult& r) {
        QVERIFY(!r.ok());
        readDone = true;
    });
    LocalServer::write(u"historique.php"_s, {{u"nom"_s, u"a"_s}}, "k", this,
                       [&writeDone](const WriteResult& r) {
                           QVERIFY(!r.ok);
                           writeDone = true;
                       });
    QVERIFY(!readDone && !writeDone); // never before the caller has returned
    // Both failures arrive later from the event loop.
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
    LocalServer::write(u"advente.php"_s, {{u"id"_s, u"1"_s}}, "k", screen.get(),
                       [&calls](const WriteResult&) { ++calls; });
    // The context is destroyed right after both calls, before any answer can arrive.
    screen.reset();

    // Both requests still reach the peer after the screen is gone.
    QVERIFY(m_peer.waitForRequests(2));
    // Give the answers time to arrive at the client.
    const bool called = QTest::qWaitFor([&calls] { return calls > 0; }, 300);
    QVERIFY(!called);
    const auto posts = std::count_if(m_peer.requests().cbegin(), m_peer.requests().cend(),
                                     [](const RecordedRequest& r) { return r.method == "POST"; });
    // The write is sent exactly once.
    QCOMPARE(posts, 1);
}

void LocalServerTest::cleanup()
{
    using namespace std::chrono_literals;
    // Some tests shorten the transfer timeouts and the setting is not per test, so they are set
    // back to 30 s and 5 s after every test.
    LocalServer::setTransferTimeouts(30s, 5s);
}

void LocalServerTest::notModifiedHandsBackTheKeptRows()
{
    // An answer with the tag "v1" is kept for the next read.
    m_peer.serveRead(u"vessale.php"_s, Fixture{200, R"([{"codebar":"A","prixt":"250"}])",
                                               "application/json", "\"v1\""});
    const std::optional<ReadResult> first = readNow(u"vessale.php"_s);
    QVERIFY(first && first->ok());
    // The first read has nothing kept, so it asks without a tag.
    QVERIFY(!m_peer.requests().at(0).hasHeader("If-None-Match"));

    const std::optional<ReadResult> second = readNow(u"vessale.php"_s);
    QVERIFY(second);
    QVERIFY2(second->ok(), qPrintable(second->error));
    // The peer, still serving "v1", answers the matching tag with 304, and the kept rows are
    // handed back.
    QCOMPARE(m_peer.requests().at(1).header("If-None-Match"), "\"v1\"");
    QCOMPARE(second->status, 200); // what the kept rows came with: the search loaders need it
    QCOMPARE(second->rows, first->rows);
    QCOMPARE(second->rows.constData(), first->rows.constData()); // the same rows, not a copy
    QVERIFY(second->rows.first().store());                       // held in the answer's one store
    QCOMPARE(second->rows.first().store(), first->rows.first().store());

    // The server changed the list: the new rows come, and are the ones kept from now on.
    m_peer.serveRead(u"vessale.php"_s, Fixture{200, R"([{"codebar":"A","prixt":"300"}])",
                                               "application/json", "\"v2\""});
    const std::optional<ReadResult> third = readNow(u"vessale.php"_s);
    QVERIFY(third && third->ok());
    // The new rows replace the kept ones, under the new tag.
    QCOMPARE(third->rows.first().text(u"prixt"), u"300"_s);
    const std::optional<ReadResult> fourth = readNow(u"vessale.php"_s);
    QVERIFY(fourth && fourth->ok());
    QCOMPARE(m_peer.requests().at(3).header("If-None-Match"), "\"v2\"");
    // The fourth read asks with "v2" and gets the third read's rows back, not a copy.
    QCOMPARE(fourth->rows.constData(), third->rows.constData());
}

// The shop's own server sends no ETag: every read is a full one, and nothing is kept.
void LocalServerTest::serverWithoutETagIsAskedInFull()
{
    // No ETag in either answer, so nothing is kept and both reads are full.
    m_peer.serveRead(u"crid1.php"_s, Fixture{200, R"([{"nom":"a"}])"});
    QVERIFY(readNow(u"crid1.php"_s).value_or(ReadResult{}).ok());
    m_peer.serveRead(u"crid1.php"_s, Fixture{200, R"([{"nom":"b"}])"});
    const std::optional<ReadResult> second = readNow(u"crid1.php"_s);
    QVERIFY(second && second->ok());
    QCOMPARE(second->rows.first().text(u"nom"), u"b"_s);
    QCOMPARE(m_peer.requests().size(), 2);
    for (const RecordedRequest& request : m_peer.requests())
        QVERIFY(!request.hasHeader("If-None-Match"));

    // A server that stops sending its ETag is no longer asked with the old one.
    m_peer.serveRead(u"crid1.php"_s, Fixture{200, R"([{"nom":"c"}])", "application/json", "e"});
    QVERIFY(readNow(u"crid1.php"_s));
    // The next answer has no tag, so the kept answer is dropped and the third read below asks
    // without If-None-Match.
    m_peer.serveRead(u"crid1.php"_s, Fixture{200, R"([{"nom":"d"}])"});
    QVERIFY(readNow(u"crid1.php"_s));
    const std::optional<ReadResult> last = readNow(u"crid1.php"_s);
    QVERIFY(last && last->ok());
    QVERIFY(!m_peer.requests().last().hasHeader("If-None-Match"));
    QCOMPARE(last->rows.first().text(u"nom"), u"d"_s);
}

// A server that can answers a conditional read with the rows appended since the kept answer
// (226 IM Used): they are handed out and kept with the kept rows as one whole answer. A 226
// that does not fit the request (another manipulation, another base, no tag, rows that do not
// decode) is never taken: the read is asked again in full.
void LocalServerTest::appendedRowsTakenOnlyWhenTheyFit_data()
{
    // IM and Delta-Base headers, the 226 answer's own tag and its body, and whether the appended
    // rows must be merged.
    QTest::addColumn<QByteArray>("im");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("taken");
    const QByteArray rows = R"([{"codebar":"B","prixt":"9"}])";
    QTest::newRow("rows appended") << "appended-rows"_ba
                                   << "\"v1\""_ba
                                   << "\"v2\""_ba << rows << true;
    QTest::newRow("nothing appended") << "appended-rows"_ba
                                      << "\"v1\""_ba
                                      << "\"v2\""_ba
                                      << "[]"_ba << true;
    QTest::newRow("another manipulation") << "vcdiff"_ba
                                          << "\"v1\""_ba
                                          << "\"v2\""_ba << rows << false;
    QTest::newRow("no manipulation named") << ""_ba
                                           << "\"v1\""_ba
                                           << "\"v2\""_ba << rows << false;
    QTest::newRow("another base") << "appended-rows"_ba
                                  << "\"v0\""_ba
                                  << "\"v2\""_ba << rows << false;
    QTest::newRow("no tag") << "appended-rows"_ba
                            << "\"v1\""_ba
                            << ""_ba << rows << false;
    QTest::newRow("rows that do not decode") << "appended-rows"_ba
                                             << "\"v1\""_ba
                                             << "\"v2\""_ba
                                             << R"([{"codebar":)"_ba << false;
}

void LocalServerTest::appendedRowsTakenOnlyWhenTheyFit()
{
    QFETCH(QByteArray, im);
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, body);
    QFETCH(bool, taken);
    // One script per row: kept answers outlive a test case.
    const QString script =
        u"appended%1.php"_s.arg(QString::fromLatin1(QTest::currentDataTag())).remove(u' ');
    const QByteArray path = "/torvane/" + script.toLatin1();
    m_peer.serveRead(
        script, Fixture{200, R"([{"codebar":"A","prixt":"5"}])", "application/json", "\"v1\""});
    const std::optional<ReadResult> first = readNow(script);
    QVERIFY(first && first->ok());

    // The 226 answer carries the row's tag; IM is sent only when given, Delta-Base always.
    Fixture appended{226, body, "application/json; charset=utf-8", etag};
    if (!im.isEmpty())
        appended.headers.append({"IM", im});
    appended.headers.append({"Delta-Base", base});
    // The 226 is served once to the next GET; any request after it gets the whole list, tagged
    // "v3".
    m_peer.serveNext("GET", path, appended);
    const QByteArray whole = R"([{"codebar":"A","prixt":"5"},{"codebar":"C","prixt":"7"}])";
    m_peer.serveRead(script, Fixture{200, whole, "application/json", "\"v3\""});
    // Cleared so the first recorded request is the conditional one.
    m_peer.clearRequests();
    const std::optional<ReadResult> second = readNow(script);
    QVERIFY(second);
    QVERIFY2(second->ok(), qPrintable(second->error));
    QCOMPARE(m_peer.requests().first().header("If-None-Match"), "\"v1\"");
    // The conditional read offers both manipulations it can apply.
    QCOMPARE(m_peer.requests().first().header("A-IM"), "appended-rows, row-changes");
    // A merged 226 is handed out with status 200, as a whole read would be.
    QCOMPARE(second->status, 200);
    // Taken: the kept row followed by the decoded appended rows; refused: the whole list from the
    // second request.
    const QList<ServerRow> expected = taken ? first->rows + decodeRows(body, "utf-8").value()
                                            : decodeRows(whole, "utf-8").value();
    QCOMPARE(second->rows, expected);
    QVERIFY(wholeAnswer(second->rows)); // one answer, as a whole read hands out
    // One request when the 226 is taken; two when it is refused and the read is asked again.
    QCOMPARE(m_peer.requests().size(), taken ? 1 : 2);
    if (!taken) {
        // Asked again in full: no tag, nothing to append to.
        QVERIFY(!m_peer.requests().last().hasHeader("If-None-Match"));
        QVERIFY(!m_peer.requests().last().hasHeader("A-IM"));
    }
    // extends is filled exactly when the appended rows were taken, even when none were appended.
    QCOMPARE(second->extends.isEmpty(), !taken);

    // What is kept now is the answer handed out, under its own tag: the server answers 304.
    m_peer.serveRead(script, Fixture{200, "[]", "application/json", taken ? "\"v2\"" : "\"v3\""});
    m_peer.clearRequests();
    const std::optional<ReadResult> third = readNow(script);
    QVERIFY(third && third->ok());
    // The tag asked is the 226's own when it was taken, otherwise the full answer's.
    QCOMPARE(m_peer.requests().first().header("If-None-Match"), taken ? "\"v2\""_ba : "\"v3\""_ba);
    // The 304 hands back the very store the second read handed out.
    QCOMPARE(third->rows.constData(), second->rows.constData());
}

// A 226 of row changes: each row sent takes the place of the kept row of its key, or its place
// in key order, and the rows named gone leave. One that cannot be applied (no key column named,
// gone keys that do not read, rows out of key order) is never taken: the read is asked again
// in full.
void LocalServerTest::rowChangesApplied_data()
{
    // Row-Key names the key column and Rows-Gone the keys to remove; an empty column leaves that
    // header out.
    QTest::addColumn<QByteArray>("rowKey");
    QTest::addColumn<QByteArray>("gone");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected"); // empty: asked again in full
    // The four kept rows, keyed 2, 5, 9 and 10; also the expected result when the gone keys name
    // none of them.
    const QByteArray kept = R"([{"idd":"2","v":"a"},{"idd":"5","v":"b"},{"idd":"9","v":"c"},)"
                            R"({"idd":"10","v":"d"}])";
    QTest::addRow("one written anew")
        << "idd"_ba
        << ""_ba
        << R"([{"idd":"5","v":"B"}])"_ba
        << R"([{"idd":"2","v":"a"},{"idd":"5","v":"B"},{"idd":"9","v":"c"},{"idd":"10","v":"d"}])"_ba;
    // 2 and 9-10 leave, 3 goes in before 5 by key order and 12 after it, giving keys 3, 5 and 12.
    QTest::addRow("put back between, appended, ranges gone")
        << "idd"_ba
        << "2,9-10"_ba
        << R"([{"idd":"3","v":"x","w":"1"},{"idd":"12","v":"y"}])"_ba
        << R"([{"idd":"3","v":"x","w":"1"},{"idd":"5","v":"b"},{"idd":"12","v":"y"}])"_ba;
    // The range covers all four kept keys.
    QTest::addRow("every row gone") << "idd"_ba
                                    << "1-20"_ba
                                    << "[]"_ba
                                    << "[]"_ba;
    // None of 4 or 6 to 8 is kept, so the rows stay as they were and the change is still taken.
    QTest::addRow("gone that was never kept") << "idd"_ba
                                              << "4,6-8"_ba
                                              << "[]"_ba << kept;
    // Without a Row-Key the change cannot be applied and the read is asked again in full.
    QTest::addRow("no key named") << ""_ba
                                  << "2"_ba
                                  << "[]"_ba
                                  << ""_ba;
    QTest::addRow("gone unreadable") << "idd"_ba
                                     << "2-x"_ba
                                     << "[]"_ba
                                     << ""_ba;
    // Gone keys in descending order are refused, as are rows in descending order below.
    QTest::addRow("gone out of order") << "idd"_ba
                                       << "9,2"_ba
                                       << "[]"_ba
                                       << ""_ba;
    QTest::addRow("rows out of order") << "idd"_ba
                                       << ""_ba
                                       << R"([{"idd":"9","v":"C"},{"idd":"5","v":"B"}])"_ba
                                       << ""_ba;
    QTest::addRow("row without its key") << "idd"_ba
                                         << ""_ba
                                         << R"([{"v":"C"}])"_ba
                                         << ""_ba;
}

void LocalServerTest::rowChangesApplied()
{
    QFETCH(QByteArray, rowKey);
    QFETCH(QByteArray, gone);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const QString script =
        u"changed%1.php"_s.arg(QString::fromLatin1(QTest::currentDataTag())).remove(u' ');
    const QByteArray path = "/torvane/" + script.toLatin1();
    m_peer.serveRead(script, Fixture{200,
                                     R"([{"idd":"2","v":"a"},{"idd":"5","v":"b"},)"
                                     R"({"idd":"9","v":"c"},{"idd":"10","v":"d"}])",
                                     "application/json", "\"v1\""});
    QVERIFY(readNow(script));

    Fixture changed{226, body, "application/json; charset=utf-8", "\"v2\""};
    changed.headers.append({"IM"_ba, "row-changes"_ba});
    changed.headers.append({"Delta-Base"_ba, "\"v1\""_ba});
    // Optional headers are added only when the row gives them.
    if (!rowKey.isEmpty())
        changed.headers.append({"Row-Key"_ba, rowKey});
    if (!gone.isEmpty())
        changed.headers.append({"Rows-Gone"_ba, gone});
    m_peer.serveNext("GET", path, changed);
    // A different list under "v3", so a refused change is told apart from a taken one.
    const QByteArray whole = R"([{"idd":"1","v":"whole"}])";
    m_peer.serveRead(script, Fixture{200, whole, "application/json", "\"v3\""});
    m_peer.clearRequests();
    const std::optional<ReadResult> second = readNow(script);
    QVERIFY(second);
    QVERIFY2(second->ok(), qPrintable(second->error));
    QCOMPARE(second->status, 200);
    const bool taken = !expected.isEmpty();
    // Taken: the row's expected list; refused: the whole list from the second request.
    QCOMPARE(second->rows, decodeRows(taken ? expected : whole, "utf-8").value());
    QCOMPARE(m_peer.requests().size(), taken ? 1 : 2);
    // Rows changed in place are no extension of the kept ones.
    QVERIFY(second->extends.isEmpty());
    // An empty result has no row to check wholeAnswer on.
    if (!second->rows.isEmpty())
        QVERIFY(wholeAnswer(second->rows));

    // Kept under the new tag, and changed again from there.
    Fixture again{226, R"([{"idd":"7","v":"z"}])", "application/json; charset=utf-8", "\"v4\""};
    // The Delta-Base must name the tag now kept: "v2" after a taken change, "v3" after a full
    // read.
    again.headers = {{"IM"_ba, "row-changes"_ba},
                     {"Delta-Base"_ba, taken ? "\"v2\""_ba : "\"v3\""_ba},
                     {"Row-Key"_ba, "idd"_ba}};
    m_peer.serveNext("GET", path, again);
    m_peer.clearRequests();
    const std::optional<ReadResult> third = readNow(script);
    QVERIFY(third && third->ok());
    QCOMPARE(m_peer.requests().size(), 1);
    // The expected rows: key 7 inserted before the first row whose key reads 7 or more; with 2, 5,
    // 9 and 10 kept it lands at index 2, between 5 and 9.
    QList<ServerRow> rows = second->rows;
    qsizetype at = 0;
    // Keys are compared as numbers, so "10" sorts after "9".
    while (at < rows.size() && rows[at].value(u"idd").toLongLong() < 7)
        ++at;
    rows.insert(at, decodeRows(R"([{"idd":"7","v":"z"}])", "utf-8").value().first());
    QCOMPARE(third->rows, rows);
}

void LocalServerTest::readsOnTheirWayShareOneRequest()
{
    // No ETag, so only sharing, not a kept answer, can save the second request.
    m_peer.serveRead(u"venteh.php"_s, Fixture{200, R"([{"codebar":"A"}])"});
    QList<ReadResult> answers;
    QObject first, second;
    auto closed = std::make_unique<QObject>();
    int closedCalls = 0;
    LocalServer::read(u"venteh.php"_s, &first, [&](const ReadResult& r) { answers << r; });
    // The middle read's context is destroyed below, before the answer arrives.
    LocalServer::read(u"venteh.php"_s, closed.get(), [&](const ReadResult&) { ++closedCalls; });
    LocalServer::read(u"venteh.php"_s, &second, [&](const ReadResult& r) { answers << r; });
    // Its callback is dropped while the other two reads still get the shared answer.
    closed.reset();
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(m_peer.requests().size(), 1);
    QVERIFY(answers[0].ok() && answers[1].ok());
    // Both callbacks get the same rows object.
    QCOMPARE(answers[0].rows.constData(), answers[1].rows.constData());
    QCOMPARE(closedCalls, 0);

    // Once answered, the next read is a request of its own.
    QVERIFY(readNow(u"venteh.php"_s));
    QCOMPARE(m_peer.requests().size(), 2);
}

// A read sent before a write was answered may lack the written row: a read asked after the
// write must not take its answer.
void LocalServerTest::readAfterAWriteSendsItsOwnRequest()
{
    // 800 ms, so the stuck read below fails soon enough for the test to wait for it.
    LocalServer::setTransferTimeouts(std::chrono::milliseconds(800), std::chrono::seconds(5));
    Fixture stuck;
    stuck.stuck = true;
    // The first GET is taken and never answered; later GETs get the two-row list.
    m_peer.serveNext("GET", "/torvane/venteh.php", stuck);
    m_peer.serveRead(u"venteh.php"_s, Fixture{200, R"([{"codebar":"A"},{"codebar":"B"}])"});
    m_peer.serveWrite(u"advente.php"_s, Fixture{200, "", "text/html"});
    std::optional<ReadResult> before;
    QObject context;
    LocalServer::read(u"venteh.php"_s, &context, [&](const ReadResult& r) { before = r; });
    // Waits until the stuck read has reached the peer, so the write below comes after it.
    QTRY_COMPARE(m_peer.requests().size(), 1);

    QVERIFY(writeNow(u"advente.php"_s, {{u"codebar"_s, u"B"_s}}));
    const std::optional<ReadResult> after = readNow(u"venteh.php"_s);
    QVERIFY(after && after->ok());
    QCOMPARE(after->rows.size(), 2);
    // The stuck GET, the POST and a fresh GET: the read after the write did not join the stuck
    // one.
    QCOMPARE(m_peer.requests().size(), 3);
    QTRY_VERIFY(before.has_value()); // the stuck one times out on its own
    QVERIFY(!before->ok());
    // Set back here as well as in cleanup.
    LocalServer::setTransferTimeouts(std::chrono::seconds(30), std::chrono::seconds(5));
}

void LocalServerTest::failedReadKeepsNothingStale_data()
{
    QTest::addColumn<Fixture>("failure");
    QTest::addColumn<bool>("serverUp");

    // A 500 error page, a 200 with a new tag whose body does not decode, and no server at all.
    QTest::newRow("error page") << Fixture{500, "<html>erreur</html>", "text/html"} << true;
    QTest::newRow("new ETag, body not JSON")
        << Fixture{200, "[{\"codebar\":", "application/json", "\"v9\""} << true;
    QTest::newRow("no answer") << Fixture{} << false;
}

void LocalServerTest::failedReadKeepsNothingStale()
{
    QFETCH(Fixture, failure);
    QFETCH(bool, serverUp);
    using namespace std::chrono_literals;
    // One script per row: kept answers outlive a test case.
    const QString script =
        u"stale%1.php"_s.arg(QString::fromLatin1(QTest::currentDataTag())).remove(u' ');
    // The kept answer, tagged "k1".
    const Fixture good{200, R"([{"codebar":"A","stock":"1"}])", "application/json", "\"k1\""};
    m_peer.serveRead(script, good);
    const std::optional<ReadResult> kept = readNow(script);
    QVERIFY(kept && kept->ok());

    if (serverUp)
        m_peer.serveRead(script, failure);
    else
        pointServerAt(unusedBaseUrl());
    const std::optional<ReadResult> failed = readNow(script);
    QVERIFY(failed);
    QVERIFY(!failed->ok());
    QVERIFY(failed->rows.isEmpty()); // never the kept rows as if they were the answer

    // The kept ETag still names the kept rows: a server that has not changed them answers
    // 304 and gets them back.
    pointServerAt(m_peer.baseUrl());
    // The peer serves "k1" again, so it answers the kept tag with 304.
    m_peer.serveRead(script, good);
    m_peer.clearRequests();
    const std::optional<ReadResult> again = readNow(script);
    QVERIFY(again && again->ok());
    QCOMPARE(m_peer.requests().first().header("If-None-Match"), "\"k1\"");
    // The failure replaced neither the kept rows nor their tag, so the same store comes back.
    QCOMPARE(again->rows.constData(), kept->rows.constData());
}

void LocalServerTest::largeAnswerArrivesOnTheUiThread()
{
    QByteArray body = "[";
    // 20,000 rows, checked below to come to more than 512 KiB.
    for (int i = 0; i < 20000; ++i)
        body += (i ? "," : "") +
                u"{\"codebar\":\"%1\",\"nomproduit\":\"Produit crème\"}"_s.arg(i).toUtf8();
    body += "]";
    QVERIFY(body.size() > 512 * 1024);
    // No content type and no tag: a plain full read.
    m_peer.serveRead(u"big.php"_s, Fixture{200, body});
    QThread* thread = nullptr;
    std::optional<ReadResult> result;
    LocalServer::read(u"big.php"_s, this, [&](const ReadResult& r) {
        thread = QThread::currentThread();
        result = r;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    // The callback runs on the thread that asked for the read.
    QCOMPARE(thread, QThread::currentThread());
    QVERIFY(result->ok());
    QCOMPARE(result->rows.size(), 20000);
    QCOMPARE(result->rows.last().text(u"codebar"), u"19999"_s);
    QCOMPARE(result->rows.last().text(u"nomproduit"), u"Produit crème"_s);
}

void LocalServerTest::largeAnswerDecodedAsItArrives_data()
{
    QTest::addColumn<QByteArray>("middle"); // the 30,000th element
    // A string holding an escaped quote followed by "},{", which a piece-by-piece reader must not
    // take for a boundary between rows.
    QTest::newRow("rows") << QByteArray(R"({"codebar":"x","nomproduit":"\u0634\"},{"})");
    // A key given twice, and below a missing comma: the outcome must match the one-piece decode,
    // whatever that is.
    QTest::newRow("a key twice") << QByteArray(R"({"codebar":"1","codebar":"2"})");
    QTest::newRow("a fault") << QByteArray(R"({"codebar":"1" "nomproduit":"2"})");
}

// A list of several megabytes is read in pieces while it arrives: the rows, or the failure,
// are those of the whole answer, and the next read's 304 hands back the same store.
void LocalServerTest::largeAnswerDecodedAsItArrives()
{
    QFETCH(QByteArray, middle);
    QByteArray body = "[";
    // 60,000 elements, with the one at index 30,000 replaced by the row's middle.
    for (int i = 0; i < 60000; ++i) {
        body += i ? "," : "";
        body += i == 30000
                    ? middle
                    : u"{\"codebar\":\"%1\",\"nomproduit\":\"شاي %1\",\"qt\":%1}"_s.arg(i).toUtf8();
    }
    body += "]";
    QVERIFY(body.size() > 3 * 1024 * 1024);
    // The reference: the whole body decoded in one piece.
    const Result<QList<ServerRow>> whole = decodeRows(body, "utf-8");
    // Its own ETag: a kept answer of another row must not answer this one.
    const QByteArray etag = '"' + QByteArray(QTest::currentDataTag()).toPercentEncoding() + '"';
    m_peer.serveRead(u"big.php"_s, Fixture{200, body, "application/json; charset=utf-8", etag});
    const std::optional<ReadResult> first = readNow(u"big.php"_s);
    QVERIFY(first);
    QCOMPARE(first->ok(), whole.ok());
    if (!whole.ok()) {
        // A failure must carry the same error text as the one-piece decode.
        QCOMPARE(first->error, whole.error());
        return;
    }
    QCOMPARE(first->rows, whole.value());

    const std::optional<ReadResult> second = readNow(u"big.php"_s);
    QVERIFY(second && second->ok());
    QCOMPARE(m_peer.requests().at(1).header("If-None-Match"), etag);
    // The next read's 304 hands back the same rows and store.
    QCOMPARE(second->rows.constData(), first->rows.constData());
    QCOMPARE(second->rows.first().store(), first->rows.first().store());
}

void LocalServerTest::stuckServerTimesOut_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

// A server that takes the request and never answers fails it once nothing has moved for the
// timeout, so that the screen that asked is not left waiting.
void LocalServerTest::stuckServerTimesOut()
{
    QFETCH(bool, write);
    using namespace std::chrono_literals;
    // Both timeouts at 400 ms.
    LocalServer::setTransferTimeouts(400ms, 400ms);
    Fixture stuck;
    stuck.stuck = true;
    // The stuck answer is set for the method under test only.
    m_peer.serve(write ? "POST" : "GET", "/torvane/stuck.php", stuck);
    QElapsedTimer timer;
    timer.start();
    int status = -1;
    QString error;
    if (write) {
        const std::optional<WriteResult> result = writeNow(u"stuck.php"_s, {{u"a"_s, u"1"_s}});
        QVERIFY(result);
        QVERIFY(!result->ok);
        status = result->status;
        error = result->error;
    } else {
        const std::optional<ReadResult> result = readNow(u"stuck.php"_s);
        QVERIFY(result);
        QVERIFY(!result->ok());
        status = result->status;
        error = result->error;
    }
    // No answer came, so the status is 0 and the error names the lack of progress.
    QCOMPARE(status, 0);
    QVERIFY2(error.contains(u"no progress"_s), qPrintable(error));
    // At least 350 ms, a little under the 400 ms timeout, and well under the five seconds a
    // default timeout would take.
    QVERIFY(timer.elapsed() >= 350);
    QVERIFY(timer.elapsed() < 5000);
    // The failed call is not retried.
    QCOMPARE(m_peer.requests().size(), 1);
}

QTEST_GUILESS_MAIN(LocalServerTest)
#include "tst_localserver.moc"
