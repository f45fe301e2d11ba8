/*
 * Tests CloudStore, which turns CloudDocument fields and filter lists into the JSON bodies of a
 * document database's REST calls. It also decodes query answers into CloudRecord lists and sends
 * add, query and remove requests whose Result reaches a callback tied to a context object. toJson,
 * queryBody and decodeQuery are checked directly on bytes. The network calls go to a RecordingPeer
 * listening locally, which serves a fixture per method and path and records each request. Before
 * every test, init clears the peer and the captured log and points the endpoint and project
 * variables at the peer; the failure tests read that log to see the console lines.
 */
#include "platform/cloudstore.h"
#include "recordingpeer.h"

#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// A reference to the shared captured log, so clearing and reading it here acts on the lines the
// store writes.
QStringList& g_log = shop::testing::capturedLog();

// Every expected request path starts with this prefix, built from the shop-test project set in
// init.
const QByteArray kBase = "/v1/projects/shop-test/databases/(default)/documents";

QJsonObject parse(const QByteArray& json)
{
    // Input that is not a JSON object gives an empty object, so later lookups fail their
    // comparisons instead of crashing.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestCloudStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No settings.ini of the user's: only what the tests set.
        qputenv("SHOP_SETTINGS_FILE", "/nonexistent/settings.ini");
        // The peer must be listening before init reads its base URL.
        QVERIFY(m_peer.listen());
        shop::testing::startLogCapture();
    }
    void cleanupTestCase() { shop::testing::stopLogCapture(); }

    void init()
    {
        g_log.clear();
        m_peer.clearRequests();
        // Both variables are set again for every test, because some tests overwrite them.
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
    }

    // A document keeps the order and the types its fields were given in.
    void documentBodyKeepsOrderAndTypes()
    {
        CloudDocument doc;
        doc.addString(QStringLiteral("zeta"), QStringLiteral("é \"quoted\""))
            .addString(QStringLiteral("hours/munits"), QStringLiteral("9:5"))
            .addInteger(QStringLiteral("count"), 42)
            .addDouble(QStringLiteral("version"), 3.7);
        const QByteArray body = doc.toJson();

        // Order is checked on byte positions in the raw body, since a QJsonObject keeps its keys
        // sorted and would lose it. zeta must also come after the opening brace.
        const qsizetype zeta = body.indexOf("\"zeta\"");
        const qsizetype hours = body.indexOf("\"hours/munits\"");
        const qsizetype count = body.indexOf("\"count\"");
        const qsizetype version = body.indexOf("\"version\"");
        QVERIFY(zeta > 0);
        QVERIFY(zeta < hours && hours < count && count < version);

        const QJsonObject fields = parse(body).value(u"fields").toObject();
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[u"zeta"].toObject()[u"stringValue"].toString(),
                 QStringLiteral("é \"quoted\""));
        // Integers are written as JSON strings under integerValue, while doubles stay JSON numbers
        // under doubleValue.
        QCOMPARE(fields[u"count"].toObject()[u"integerValue"].toString(), QStringLiteral("42"));
        const QJsonValue real = fields[u"version"].toObject()[u"doubleValue"];
        QVERIFY(real.isDouble());
        QCOMPARE(real.toDouble(), 3.7);
    }

    void queryBodyShape_data()
    {
        QTest::addColumn<CloudFilters>("filters");
        QTest::newRow("no condition") << CloudFilters{};
        QTest::newRow("one condition")
            << CloudFilters{{QStringLiteral("telephone"), QStringLiteral("0550")}};
        QTest::newRow("two conditions")
            << CloudFilters{{QStringLiteral("telephone"), QStringLiteral("0550")},
                            {QStringLiteral("date"), QStringLiteral("2026-03-03")}};
    }

    void queryBodyShape()
    {
        QFETCH(CloudFilters, filters);
        const QJsonObject query = parse(CloudStore::queryBody(QStringLiteral("vente"), filters))
                                      .value(u"structuredQuery")
                                      .toObject();
        QCOMPARE(query[u"from"].toArray().first().toObject()[u"collectionId"].toString(),
                 QStringLiteral("vente"));

        const QJsonObject where = query[u"where"].toObject();
        QList<QJsonObject> conditions;
        // No filters give no where key, one filter gives a bare fieldFilter, and two or more give
        // an AND compositeFilter that lists them in the given order.
        if (filters.isEmpty()) {
            QVERIFY(!query.contains(u"where"));
        } else if (filters.size() == 1) {
            QVERIFY(!where.contains(u"compositeFilter"));
            conditions.append(where);
        } else {
            const QJsonObject all = where[u"compositeFilter"].toObject();
            QCOMPARE(all[u"op"].toString(), QStringLiteral("AND"));
            for (const QJsonValue& f : all[u"filters"].toArray())
                conditions.append(f.toObject());
        }
        QCOMPARE(conditions.size(), filters.size());
        for (qsizetype i = 0; i < filters.size(); ++i) {
            const QJsonObject f = conditions[i][u"fieldFilter"].toObject();
            QCOMPARE(f[u"field"].toObject()[u"fieldPath"].toString(), filters[i].first);
            QCOMPARE(f[u"op"].toString(), QStringLiteral("EQUAL"));
            QCOMPARE(f[u"value"].toObject()[u"stringValue"].toString(), filters[i].second);
        }
    }

    // A field name that is not a plain identifier must be quoted in a field path.
    void queryQuotesOddFieldNames()
    {
        const QJsonObject f =
            parse(CloudStore::queryBody(QStringLiteral("historique"),
                                        {{QStringLiteral("hours/munits"), QStringLiteral("9:5")}}))
                .value(u"structuredQuery")
                .toObject()[u"where"]
                .toObject()[u"fieldFilter"]
                .toObject();
        // The slash makes the name not a plain identifier, so it is wrapped in backticks.
        QCOMPARE(f[u"field"].toObject()[u"fieldPath"].toString(), QStringLiteral("`hours/munits`"));
    }

    void decodesEveryValueKind()
    {
        // The answer is a JSON array with one entry per result. An entry with only readTime
        // carries no document and is skipped, so these three entries give two records.
        const QByteArray answer = R"([
          {"readTime": "2026-03-03T09:05:00Z"},
          {"document": {"name": "projects/p/databases/(default)/documents/vente/abc123",
            "fields": {
              "nomproduit": {"stringValue": "Câble"},
              "qt": {"integerValue": "9007199254740993"},
              "prixt": {"doubleValue": 150.5},
              "actif": {"booleanValue": true},
              "quand": {"timestampValue": "2026-03-03T09:05:07.123456Z"},
              "rien": {"nullValue": null},
              "liste": {"arrayValue": {"values": []}}
            }}, "readTime": "2026-03-03T09:05:00Z"},
          {"document": {"name": "projects/p/databases/(default)/documents/vente/xyz",
            "fields": {}}}
        ])";
        const Result<QList<CloudRecord>> records = CloudStore::decodeQuery(answer);
        QVERIFY2(records.ok(), qPrintable(records.error()));
        QCOMPARE(records->size(), 2);
        const CloudRecord& first = records->at(0);
        QCOMPARE(first.id, QStringLiteral("abc123"));
        QCOMPARE(first.fields.value(QStringLiteral("nomproduit")).toString(),
                 QStringLiteral("Câble"));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; exact equality shows that the
        // integer string is parsed without passing through a double.
        QCOMPARE(first.fields.value(QStringLiteral("qt")).toLongLong(), 9007199254740993LL);
        QCOMPARE(first.fields.value(QStringLiteral("prixt")).toDouble(), 150.5);
        QCOMPARE(first.fields.value(QStringLiteral("actif")).typeId(), int(QMetaType::Bool));
        QVERIFY(first.fields.value(QStringLiteral("actif")).toBool());
        const QDateTime when = first.fields.value(QStringLiteral("quand")).toDateTime();
        // Fractional seconds are cut to milliseconds: .123456 reads as 123 ms, in UTC.
        QCOMPARE(when, QDateTime(QDate(2026, 3, 3), QTime(9, 5, 7, 123), Qt::UTC));
        QVERIFY(first.fields.contains(QStringLiteral("rien")));
        QVERIFY(first.fields.value(QStringLiteral("rien")).isNull());
        // A null value keeps its key with a null QVariant, while an array value leaves no key at
        // all. text() then gives an empty string for the null and 150.5 for the double.
        QVERIFY(!first.fields.contains(QStringLiteral("liste")));
        QCOMPARE(first.text(QStringLiteral("prixt")), QStringLiteral("150.5"));
        QCOMPARE(first.text(QStringLiteral("rien")), QString());
        QCOMPARE(records->at(1).id, QStringLiteral("xyz"));
    }

    void refusesAnswersThatAreNotResults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // An answer that is not a JSON array, or an array holding an error entry, must be refused.
        QTest::newRow("html page") << QByteArray("<html>oops</html>");
        QTest::newRow("object") << QByteArray(R"({"document": {}})");
        QTest::newRow("error in stream")
            << QByteArray(R"([{"error": {"code": 400, "status": "INVALID_ARGUMENT"}}])");
    }

    void refusesAnswersThatAreNotResults()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(!CloudStore::decodeQuery(answer).ok());
    }

    void addPostsTheDocumentAndAnswersTheNewId()
    {
        // The peer answers the POST with the new document's full resource name; the store must
        // return only its last path segment as the id.
        m_peer.serve(
            "POST", kBase + "/historique",
            Fixture{
                200,
                R"({"name": "projects/shop-test/databases/(default)/documents/historique/N3wId", "fields": {}})"});
        CloudDocument doc;
        doc.addString(QStringLiteral("nom"), QStringLiteral("Amine"));
        std::optional<Result<QString>> answer;
        CloudStore::add(QStringLiteral("historique"), doc, this,
                        [&](const Result<QString>& id) { answer = id; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY2(answer->ok(), qPrintable(answer->error()));
        QCOMPARE(answer->value(), QStringLiteral("N3wId"));

        QCOMPARE(m_peer.requests().size(), 1);
        const auto& request = m_peer.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, kBase + "/historique");
        QVERIFY(request.header("Content-Type").startsWith("application/json"));
        QVERIFY(!request.hasHeader("Authorization"));
        // The request body must equal the document's own toJson bytes.
        QCOMPARE(request.body, doc.toJson());
    }

    void queryRunsOnTheDatabaseAndDecodes()
    {
        m_peer.serve(
            "POST", kBase + ":runQuery",
            Fixture{
                200,
                R"([{"document": {"name": "projects/shop-test/databases/(default)/documents/vente/d1",
                                       "fields": {"unm": {"stringValue": "77"}}}}])"});
        const CloudFilters filters{{QStringLiteral("telephone"), QStringLiteral("0550")},
                                   {QStringLiteral("date"), QStringLiteral("2026-03-03")}};
        std::optional<Result<QList<CloudRecord>>> answer;
        CloudStore::query(QStringLiteral("vente"), filters, this,
                          [&](const Result<QList<CloudRecord>>& r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY2(answer->ok(), qPrintable(answer->error()));
        QCOMPARE(answer->value().size(), 1);
        QCOMPARE(answer->value().first().id, QStringLiteral("d1"));
        QCOMPARE(answer->value().first().text(QStringLiteral("unm")), QStringLiteral("77"));
        // The body sent must equal queryBody's output for the same collection and filters, so the
        // shape checked earlier is what reaches the peer.
        QCOMPARE(m_peer.requests().first().body,
                 CloudStore::queryBody(QStringLiteral("vente"), filters));
    }

    void removeDeletesByPath()
    {
        m_peer.serve("DELETE", kBase + "/vente/d1", Fixture{200, "{}"});
        std::optional<Result<QString>> answer;
        CloudStore::remove(QStringLiteral("vente"), QStringLiteral("d1"), this,
                           [&](const Result<QString>& r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY2(answer->ok(), qPrintable(answer->error()));
        QCOMPARE(m_peer.requests().first().method, QByteArray("DELETE"));
        QCOMPARE(m_peer.requests().first().target, kBase + "/vente/d1");
    }

    // An id that would climb out of its collection is refused before any request.
    void removeRefusesAPathInTheId()
    {
        std::optional<Result<QString>> answer;
        // The id would leave the vente collection, so the callback gets a failure while the peer
        // records no request.
        CloudStore::remove(QStringLiteral("vente"), QStringLiteral("../stock/x"), this,
                           [&](const Result<QString>& r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY(!answer->ok());
        QVERIFY(m_peer.requests().isEmpty());
    }

    // Without a project every call fails: a console line before the call returns, the
    // callback later, no request, and the program goes on.
    void unsetProjectFailsAtOnce()
    {
        // An empty project makes initialise fail; the log is cleared after that call so only the
        // add's own line is counted.
        qputenv("SHOP_CLOUD_PROJECT", "");
        QVERIFY(!CloudStore::initialise());
        g_log.clear();
        bool called = false;
        CloudStore::add(QStringLiteral("vente"), CloudDocument(), this,
                        [&](const Result<QString>& r) {
                            called = true;
                            QVERIFY(!r.ok());
                        });
        // Exactly one console line, naming the missing variable, is written during the call. The
        // callback runs only later from the event loop, as the checks that follow show.
        QCOMPARE(g_log.size(), 1);
        QVERIFY(g_log.first().contains(u"SHOP_CLOUD_PROJECT"));
        QVERIFY(!called); // never inside the call
        QVERIFY(QTest::qWaitFor([&] { return called; }));

        std::optional<Result<QList<CloudRecord>>> queried;
        CloudStore::query(QStringLiteral("vente"), {}, this,
                          [&](const Result<QList<CloudRecord>>& r) { queried = r; });
        QVERIFY(QTest::qWaitFor([&] { return queried.has_value(); }));
        QVERIFY(!queried->ok());
        QVERIFY(m_peer.requests().isEmpty());
    }

    void failuresReachTheConsoleAndTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Each failure's text must reach both the callback's error and the log. A JSON error body
        // gives its status and message, a non-JSON error gives the HTTP code, and a 200 answer
        // without a document gives a fixed phrase.
        QTest::newRow("refused")
            << 403
            << QByteArray(
                   R"({"error": {"code": 403, "message": "Missing or insufficient permissions.", "status": "PERMISSION_DENIED"}})")
            << QStringLiteral("PERMISSION_DENIED: Missing or insufficient permissions.");
        QTest::newRow("server error, no JSON")
            << 500 << QByteArray("<html>") << QStringLiteral("500");
        QTest::newRow("success that is not a document")
            << 200 << QByteArray("not json") << QStringLiteral("names no document");
    }

    void failuresReachTheConsoleAndTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_peer.serve("POST", kBase + "/vente", Fixture{status, body});
        std::optional<Result<QString>> answer;
        CloudStore::add(QStringLiteral("vente"), CloudDocument(), this,
                        [&](const Result<QString>& r) { answer = r; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QVERIFY(!answer->ok());
        QVERIFY2(answer->error().contains(expected), qPrintable(answer->error()));
        QVERIFY(g_log.join(u'\n').contains(expected));
    }

    // The login record is sent by a screen that may be gone before the answer: the failure is
    // still written, and the callback of the dead screen never runs.
    void answerAfterTheContextIsGoneIsOnlyLogged()
    {
        // With nothing listening at this endpoint the add fails. The context is deleted before the
        // failure arrives, so only a log line mentioning cloud add appears and the callback stays
        // unrun.
        qputenv("SHOP_CLOUD_ENDPOINT", shop::testing::unusedBaseUrl().toString().toUtf8());
        auto* screen = new QObject;
        bool called = false;
        CloudStore::add(QStringLiteral("historique"), CloudDocument(), screen,
                        [&](const Result<QString>&) { called = true; });
        delete screen;
        QVERIFY(QTest::qWaitFor([&] { return g_log.join(u'\n').contains(u"cloud add"); }));
        QVERIFY(!called);
    }

private:
    // Local server shared by all tests: its recorded requests are cleared in init, and each test
    // sets the fixtures it needs.
    RecordingPeer m_peer;
};

QTEST_GUILESS_MAIN(TestCloudStore)
#include "tst_cloudstore.moc"
