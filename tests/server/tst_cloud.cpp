// The cloud document subset: create, runQuery with equality filters, delete.
#include "server_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every create and query goes under this project and database path, except one create in runQuery
// that uses another project.
const QString kDocs = u"/v1/projects/shop-test/databases/(default)/documents"_s;

// Each field value is an object keyed by its type. A bare value is refused with 400, as the
// "untyped value" row shows.
QJsonObject str(const QString& s)
{
    return {{u"stringValue"_s, s}};
}

QByteArray json(const QJsonObject& o)
{
    // The JSON is compact, so it can be posted as a request body or a test data value.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject equal(const QString& field, const QJsonObject& value)
{
    // EQUAL is the only operator this builds. LESS_THAN is refused with 400 in badRequests.
    return {{u"fieldFilter"_s, QJsonObject{{u"field"_s, QJsonObject{{u"fieldPath"_s, field}}},
                                           {u"op"_s, u"EQUAL"_s},
                                           {u"value"_s, value}}}};
}

QJsonObject query(const QString& collection, const QJsonValue& where = {})
{
    QJsonObject q{{u"from"_s, QJsonArray{QJsonObject{{u"collectionId"_s, collection}}}}};
    // The default QJsonValue is Null, so a query built without a filter has no `where` key and
    // reads the whole collection.
    if (!where.isNull())
        q.insert(u"where"_s, where);
    return {{u"structuredQuery"_s, q}};
}

QJsonObject allOf(const QJsonArray& filters)
{
    // AND is the only composite this builds. OR is refused with 400.
    return {{u"compositeFilter"_s, QJsonObject{{u"op"_s, u"AND"_s}, {u"filters"_s, filters}}}};
}

} // namespace

class Cloud : public QObject
{
    Q_OBJECT
    ServerFixture f;

    QJsonObject create(const QString& collection, const QJsonObject& fields,
                       const QString& docs = kDocs)
    {
        // The fields are posted wrapped in a `fields` object. On any status but 200, the server's
        // body becomes the failure message, and the reply's object is returned all the same.
        const auto r = f.send("POST", docs + u'/' + collection, json({{u"fields"_s, fields}}),
                              "application/json");
        if (r.status != 200)
            QTest::qFail(r.body.constData(), __FILE__, __LINE__);
        return r.object();
    }
    // The `tag` string field of each document the query answers.
    QStringList tags(const QJsonObject& q)
    {
        // The answer is an array of items. Items without a `document`, such as the lone readTime
        // item of an empty answer, are skipped.
        const auto r = f.send("POST", kDocs + u":runQuery"_s, json(q), "application/json");
        QStringList out;
        for (const QJsonValue& item : r.array())
            if (item.toObject().contains(u"document"_s))
                out << item[u"document"_s][u"fields"_s][u"tag"_s][u"stringValue"_s].toString();
        // The tags are sorted, so the checks do not depend on the order the server lists documents
        // in.
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void createdDocumentKeepsTypedValues()
    {
        const QJsonObject fields{
            {u"tag"_s, str(u"a"_s)},
            {u"qt"_s, QJsonObject{{u"integerValue"_s, u"12"_s}}},
            {u"prix"_s, QJsonObject{{u"doubleValue"_s, 230.5}}},
            {u"paid"_s, QJsonObject{{u"booleanValue"_s, true}}},
            {u"none"_s, QJsonObject{{u"nullValue"_s, QJsonValue::Null}}},
            {u"at"_s, QJsonObject{{u"timestampValue"_s, u"2026-03-15T10:20:30Z"_s}}},
            {u"list"_s,
             QJsonObject{{u"arrayValue"_s, QJsonObject{{u"values"_s, QJsonArray{str(u"x"_s)}}}}}},
            {u"map"_s,
             QJsonObject{
                 {u"mapValue"_s, QJsonObject{{u"fields"_s, QJsonObject{{u"k"_s, str(u"v"_s)}}}}}}},
            {u"codebar"_s, str(u" 0"_s)}};
        const QJsonObject doc = create(u"ventes"_s, fields);
        // The name is the full document path ending in a 20-character alphanumeric id, without the
        // leading `/v1/`.
        static const QRegularExpression name(
            uR"(^projects/shop-test/databases/\(default\)/documents/ventes/[A-Za-z0-9]{20}$)"_s);
        QVERIFY2(name.match(doc[u"name"_s].toString()).hasMatch(),
                 qPrintable(doc[u"name"_s].toString()));
        // The typed values come back unchanged. This includes the integer kept as the text "12"
        // and the barcode's leading space.
        QCOMPARE(doc[u"fields"_s].toObject(), fields);
        // RFC 3339 in UTC with microseconds, at the server's clock.
        const QString created = doc[u"createTime"_s].toString();
        // 27 characters fit a time with six fractional digits, for example
        // 2026-03-15T10:20:30.123456Z: 19 for the date and time, 1 for the dot, 6 digits, and the
        // Z.
        QVERIFY2(created.endsWith(u"Z"_s) && created.size() == 27, qPrintable(created));
        QCOMPARE(QDateTime::fromString(created, Qt::ISODateWithMs), f.now());
        // A new document's update time equals its creation time.
        QCOMPARE(doc[u"updateTime"_s], doc[u"createTime"_s]);

        const auto r = f.send("POST", kDocs + u":runQuery"_s,
                              json(query(u"ventes"_s, equal(u"tag"_s, str(u"a"_s)))));
        QCOMPARE(r.status, 200);
        const QJsonArray results = r.array();
        QCOMPARE(results.size(), 1);
        // The query answers the same document object that the create answered.
        QCOMPARE(results.first()[u"document"_s].toObject(), doc);
        QVERIFY(results.first()[u"readTime"_s].isString());
    }

    void runQuery_data()
    {
        QTest::addColumn<QJsonObject>("query");
        QTest::addColumn<QStringList>("expected");
        // Of the three `ventes` documents, a and b fall on 2026-03-15 and c on the 14th. The
        // `stock` document and the other project's document are never counted under `ventes` here.
        QTest::newRow("one equality") << query(u"ventes"_s, equal(u"day"_s, str(u"2026-03-15"_s)))
                                      << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("AND of two equalities")
            << query(u"ventes"_s, allOf({equal(u"day"_s, str(u"2026-03-15"_s)),
                                         equal(u"telephone"_s, str(u"0550"_s))}))
            << QStringList{u"a"_s};
        // The filter text has a trailing space, and no telephone matches it because matching is
        // exact.
        QTest::newRow("exact text only")
            << query(u"ventes"_s, equal(u"telephone"_s, str(u"0550 "_s))) << QStringList{};
        // `qt` holds integerValue "1", so a stringValue "1" does not match it.
        QTest::newRow("a number is not its text")
            << query(u"ventes"_s, equal(u"qt"_s, str(u"1"_s))) << QStringList{};
        QTest::newRow("a missing field matches nothing")
            << query(u"ventes"_s, equal(u"nope"_s, str(u""_s))) << QStringList{};
        QTest::newRow("no filter: the whole collection")
            << query(u"ventes"_s) << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("other collection") << query(u"stock"_s) << QStringList{u"s"_s};
    }
    void runQuery()
    {
        QFETCH(QJsonObject, query);
        QFETCH(QStringList, expected);
        const QJsonObject one{{u"integerValue"_s, u"1"_s}};
        create(u"ventes"_s, {{u"tag"_s, str(u"a"_s)},
                             {u"day"_s, str(u"2026-03-15"_s)},
                             {u"telephone"_s, str(u"0550"_s)},
                             {u"qt"_s, one}});
        create(u"ventes"_s, {{u"tag"_s, str(u"b"_s)},
                             {u"day"_s, str(u"2026-03-15"_s)},
                             {u"telephone"_s, str(u"0661"_s)},
                             {u"qt"_s, one}});
        create(u"ventes"_s, {{u"tag"_s, str(u"c"_s)},
                             {u"day"_s, str(u"2026-03-14"_s)},
                             {u"telephone"_s, str(u"0550"_s)},
                             {u"qt"_s, one}});
        create(u"stock"_s, {{u"tag"_s, str(u"s"_s)}, {u"day"_s, str(u"2026-03-15"_s)}});
        // This document has the same collection name under another project. No expected list holds
        // "other-project", so a query sees only its own project.
        create(u"ventes"_s, {{u"tag"_s, str(u"other-project"_s)}, {u"day"_s, str(u"2026-03-15"_s)}},
               u"/v1/projects/elsewhere/databases/(default)/documents"_s);
        QCOMPARE(tags(query), expected);
    }

    void noMatchAnswersOnlyReadTime()
    {
        // The collection is empty in this function, yet the answer still has one item, which
        // carries only the read time.
        const auto r = f.send("POST", kDocs + u":runQuery"_s, json(query(u"ventes"_s)));
        QCOMPARE(r.status, 200);
        const QJsonArray a = r.array();
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.first().toObject().keys(), QStringList{u"readTime"_s});
    }

    void deleteByPath()
    {
        const QString name = create(u"ventes"_s, {{u"tag"_s, str(u"a"_s)}})[u"name"_s].toString();
        create(u"ventes"_s, {{u"tag"_s, str(u"b"_s)}});
        // The last path segment of the name is the document id.
        const QString id = name.section(u'/', -1);
        QCOMPARE(f.send("DELETE", kDocs + u"/ventes/"_s + id).status, 200);
        // Only b remains after a is deleted by its id.
        QCOMPARE(tags(query(u"ventes"_s)), QStringList{u"b"_s});
        // Deleting what is not there is not an error, as with the real service.
        QCOMPARE(f.send("DELETE", kDocs + u"/ventes/"_s + id).status, 200);
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // A malformed body is answered 400, a path outside the document layout 404, and a read of
        // a collection 405.
        const QString run = kDocs + u":runQuery"_s;
        auto q = [](const QJsonObject& o) { return json(o); };
        // The body is form text, but it is sent as JSON and must be refused as not JSON.
        QTest::newRow("not JSON") << QByteArray("POST") << run << QByteArray("fields=1") << 400;
        QTest::newRow("other operator")
            << QByteArray("POST") << run
            << q(query(u"v"_s,
                       QJsonObject{{u"fieldFilter"_s,
                                    QJsonObject{{u"field"_s, QJsonObject{{u"fieldPath"_s, u"a"_s}}},
                                                {u"op"_s, u"LESS_THAN"_s},
                                                {u"value"_s, str(u"1"_s)}}}}))
            << 400;
        QTest::newRow("OR") << QByteArray("POST") << run
                            << q(query(u"v"_s,
                                       QJsonObject{{u"compositeFilter"_s,
                                                    QJsonObject{{u"op"_s, u"OR"_s},
                                                                {u"filters"_s, QJsonArray{}}}}}))
                            << 400;
        QTest::newRow("ordering asked")
            << QByteArray("POST") << run
            << q({{u"structuredQuery"_s,
                   QJsonObject{{u"from"_s, QJsonArray{QJsonObject{{u"collectionId"_s, u"v"_s}}}},
                               {u"orderBy"_s, QJsonArray{}}}}})
            << 400;
        QTest::newRow("no collection")
            << QByteArray("POST") << run << q({{u"structuredQuery"_s, QJsonObject{}}}) << 400;
        QTest::newRow("value with two types")
            << QByteArray("POST") << kDocs + u"/v"_s
            << q({{u"fields"_s, QJsonObject{{u"a"_s, QJsonObject{{u"stringValue"_s, u"x"_s},
                                                                 {u"integerValue"_s, u"1"_s}}}}}})
            << 400;
        QTest::newRow("untyped value") << QByteArray("POST") << kDocs + u"/v"_s
                                       << q({{u"fields"_s, QJsonObject{{u"a"_s, u"x"_s}}}}) << 400;
        QTest::newRow("integer that is not text or number")
            << QByteArray("POST") << kDocs + u"/v"_s
            << q({{u"fields"_s, QJsonObject{{u"a"_s, QJsonObject{{u"integerValue"_s, true}}}}}})
            << 400;
        // "v/d/w" would put a collection under a document, which this path layout does not accept.
        QTest::newRow("subcollection")
            << QByteArray("POST") << kDocs + u"/v/d/w"_s << QByteArray("{}") << 404;
        QTest::newRow("other database")
            << QByteArray("POST") << u"/v1/projects/p/databases/other/documents/v"_s
            << QByteArray("{}") << 404;
        QTest::newRow("reading a collection")
            << QByteArray("GET") << kDocs + u"/v"_s << QByteArray() << 405;
    }
    void badRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const auto r = f.send(method, path, body, "application/json");
        QCOMPARE(r.status, status);
        // Every refusal carries an error object whose code equals the HTTP status, with a
        // non-empty message and status text.
        const QJsonObject error = r.object()[u"error"_s].toObject();
        QCOMPARE(error[u"code"_s].toInt(), status);
        QVERIFY(!error[u"message"_s].toString().isEmpty());
        QVERIFY(!error[u"status"_s].toString().isEmpty());
        // No refused request leaves a document in collection `v`.
        QCOMPARE(tags(query(u"v"_s)), QStringList{});
    }
};

QTEST_GUILESS_MAIN(Cloud)
#include "tst_cloud.moc"
