// Conditional reads (ETag / If-None-Match) and the whole-list answers kept between reads.
#include "database.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace shop::server;
using Pairs = ServerFixture::Pairs;

namespace {

// Builds the form for one sale line as posted to advente.php. Only the product name and barcode
// vary between calls. The default barcode B1 matches the lot that most tests write first with
// lot(u"B1"_s, ...), and the id 3 is the lot number the "lotprice" step later targets with codebar
// B1.
Pairs saleLine(const QString& name, const QString& codebar = u"B1"_s)
{
    return {{u"id"_s, u"3"_s},
            {u"nomproduit"_s, name},
            {u"prixg"_s, u"100"_s},
            {u"prixt"_s, u"150"_s},
            {u"priixbini"_s, u"50"_s},
            {u"codebar"_s, codebar},
            {u"time"_s, u"Sun, Mar 15, 2026"_s},
            {u"numbon"_s, u"4410"_s},
            {u"qt"_s, u"1"_s}};
}

// Builds the form addclass.php takes for a new lot. Only the barcode, the numfornuseur phone and
// the name vary. The id 12 is the one the "lot" step of editsPatchTheKeptAnswer passes to
// modproduit.php together with codebar B1.
Pairs lot(const QString& codebar, const QString& phone, const QString& name = u"Huile"_s)
{
    return {{u"id"_s, u"12"_s},        {u"nomproduit"_s, name},      {u"prixg"_s, u"150"_s},
            {u"prixt"_s, u"200"_s},    {u"priixbini"_s, u"50"_s},    {u"codebar"_s, codebar},
            {u"stock"_s, u"24"_s},     {u"time"_s, u"x"_s},          {u"exp"_s, u""_s},
            {u"prixt2"_s, u"190"_s},   {u"fornuseur"_s, u"Atlas"_s}, {u"numfornuseur"_s, phone},
            {u"prixg2"_s, u"133.5"_s}, {u"qtac"_s, u"20"_s},         {u"priixbini2"_s, u"66.5"_s}};
}

// Builds a client form in which only the name varies; the phone is fixed.
Pairs client(const QString& name)
{
    return {{u"nom"_s, name}, {u"telephone"_s, u"0550000000"_s}};
}

// The form a write case posts: "advente.php", "addclass.php" or "addclient.php" with its marker.
Pairs formFor(const QString& endpoint, const QString& marker)
{
    // The marker becomes the sale line's name or the lot's name; a lot's barcode is the marker
    // with "C-" in front, so "second" gives the barcode "C-second". Any endpoint other than the
    // first two gets a client form, so addclient.php is handled by the fall-through.
    if (endpoint == u"advente.php"_s)
        return saleLine(marker);
    if (endpoint == u"addclass.php"_s)
        return lot(u"C-"_s + marker, u"0661"_s, marker);
    return client(marker);
}

// Builds a Request and hands it straight to Service::handle, with no server in between. It is used
// where a test needs its own Service objects rather than the fixture's.
Response call(Service& service, const QByteArray& method, const QString& endpoint,
              const Pairs& form = {}, const QByteArray& ifNoneMatch = {})
{
    Request r;
    r.method = method;
    r.path = u"/torvane/"_s + endpoint;
    // The If-None-Match header is added only when a tag is given, so a plain call sends no
    // conditional header at all.
    if (!ifNoneMatch.isEmpty())
        r.headers.append({QByteArray("If-None-Match"), ifNoneMatch});
    // Only a non-empty form gets a form-encoded Content-Type and body; GETs carry neither.
    if (!form.isEmpty()) {
        r.headers.append(
            {QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
        r.body = ServerFixture::formBody(form);
    }
    return service.handle(r);
}

// Returns the value of the first header named exactly "ETag", matched byte for byte, or an empty
// array when there is none. The callers verify that the result is not empty before relying on it.
QByteArray etagOf(const Response& r)
{
    for (const auto& [name, value] : r.headers)
        if (name == "ETag")
            return value;
    return {};
}

// A sale line written straight into the table, as another program would, with its own key.
void insertLineBySql(const Database& db, qint64 idd, const QString& name)
{
    // Both the key idd and the name are bound as parameters, so a test decides where the row's key
    // falls relative to rows that are already kept. The date, mois and yearr columns are fixed to
    // 2026-03-15, 2026-03 and 2026, which puts the row in the dated lists of that day, month and
    // year.
    db.exec(u"INSERT INTO `sale_lines` (`idd`, `id`, `nomproduit`, `prixg`, `prixt`, `prixbene`, "
            "`prixbene2`, `prixg2`, `codebar`, `time`, `unm`, `user`, `taille`, `numbon`, "
            "`verssement`, `cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, `date`, `mois`, "
            "`yearr`, `etat`) VALUES (?, '3', ?, '100', '150', '50', '0', '0', 'B1', '', '0', '', "
            "'', '1', '0', '0', '0', '1', '', '', '', '2026-03-15', '2026-03', '2026', 'treu')"_s,
            {idd, name});
}

} // namespace

// One ServerFixture serves every test function. Qt calls init and cleanup around each data row, so
// each row starts a fresh fixture through f.start() and ends with f.stop().
class ConditionalReads : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // The answer of `endpoint` from a service that keeps nothing yet: a rebuilt answer.
    QByteArray rebuilt(const QString& endpoint)
    {
        // Options are left at their defaults apart from the clock, so the fresh Service builds its
        // answer from the database rather than from a kept one. The fixture's current time is
        // copied into the lambda at this moment, so a dated list such as vent.php selects the same
        // day the fixture's own service uses.
        Service::Options options;
        options.now = [now = f.now()] { return now; };
        Service fresh(f.db(), options);
        return call(fresh, "GET", endpoint).body;
    }

private slots:
    void initTestCase()
    {
        // prepareBackend returns a reason when the backend cannot be used; a non-empty reason
        // skips every test in this class.
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void notModifiedUntilItsTablesChange_data()
    {
        // Each row pairs a read with one write that must invalidate its tag and one write that
        // must not.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("own");   // a write to a table the read reads
        QTest::addColumn<QString>("other"); // a write to a table it does not read
        QTest::newRow("sale lines") << u"venteh.php"_s << u"advente.php"_s << u"addclient.php"_s;
        QTest::newRow("client slips")
            << u"getvente.php"_s << u"advente.php"_s << u"addclient.php"_s;
        // addclass.php counts as a write to a table that venteh.php reads: the tag must change
        // after a new lot even though the list is of sale lines.
        QTest::newRow("sale lines after a lot")
            << u"venteh.php"_s << u"addclass.php"_s << u"addclient.php"_s;
        QTest::newRow("catalogue") << u"vessale.php"_s << u"addclass.php"_s << u"advente.php"_s;
        QTest::newRow("every lot") << u"stock.php"_s << u"addclass.php"_s << u"advente.php"_s;
        QTest::newRow("clients") << u"client.php"_s << u"addclient.php"_s << u"advente.php"_s;
    }
    void notModifiedUntilItsTablesChange()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, own);
        QFETCH(QString, other);
        const QString path = u"/torvane/"_s + endpoint;
        // One lot, one sale and one client are seeded so that every read has a row, and the B1 lot
        // the sale names exists.
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        f.write(u"advente.php"_s, saleLine(u"first"_s));
        f.write(u"addclient.php"_s, client(u"first"_s));

        const ServerFixture::Reply first = f.get(path);
        QCOMPARE(first.status, 200);
        QVERIFY(!first.etag.isEmpty());
        // Sending back the tag just received must give 304 with an empty body, and the reply
        // repeats the same ETag.
        const ServerFixture::Reply same =
            f.send("GET", path, {}, {}, {{"If-None-Match", first.etag}});
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());
        QCOMPARE(same.etag, first.etag);
        // Weak and listed forms of the tag match as well.
        QCOMPARE(f.send("GET", path, {}, {}, {{"If-None-Match", "\"x\", W/" + first.etag}}).status,
                 304);

        // A write that only touches tables this read does not use leaves the old tag matching.
        f.write(other, formFor(other, u"elsewhere"_s));
        QCOMPARE(f.send("GET", path, {}, {}, {{"If-None-Match", first.etag}}).status, 304);

        // A write that does touch the read's tables must make the old tag fail: the full answer
        // comes back with a new tag.
        f.write(own, formFor(own, u"second"_s));
        const ServerFixture::Reply changed =
            f.send("GET", path, {}, {}, {{"If-None-Match", first.etag}});
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
        // For the "sale lines after a lot" row, the new lot's name need not appear among the sale
        // lines, so for that pairing only the change of tag is checked.
        if (own != u"addclass.php"_s || endpoint != u"venteh.php"_s)
            QVERIFY(changed.body.contains("\"second\""));
        // Without the header nothing changes for the client: the same full answer.
        const ServerFixture::Reply plain = f.get(path);
        QCOMPARE(plain.status, 200);
        QCOMPARE(plain.body, changed.body);
        // The new tag is itself valid: sending it back straight away gives 304.
        QCOMPARE(f.send("GET", path, {}, {}, {{"If-None-Match", changed.etag}}).status, 304);
    }

    // A read that selects by the day is not taken as unchanged on the next day.
    void theDayIsPartOfTheTag()
    {
        // vent.php selects by the day, and its tag is taken on the fixture's current day.
        const ServerFixture::Reply today = f.get(u"/torvane/vent.php"_s);
        // Only the clock moves here, with no write at all, yet the old tag must no longer match.
        f.setNow(f.now().addDays(1));
        QCOMPARE(
            f.send("GET", u"/torvane/vent.php"_s, {}, {}, {{"If-None-Match", today.etag}}).status,
            200);
    }

    void writersOutsideThisServer_data()
    {
        // Each row names how the second writer changes sale_lines: through a second Service, or by
        // a direct UPDATE, INSERT or DELETE.
        QTest::addColumn<QString>("writer");
        QTest::newRow("second server") << u"server"_s;
        QTest::newRow("SQL update") << u"update"_s;
        QTest::newRow("SQL insert") << u"insert"_s;
        QTest::newRow("SQL delete") << u"delete"_s;
    }
    void writersOutsideThisServer()
    {
        QFETCH(QString, writer);
        // Two servers over one database: the test's MariaDB, or a SQLite file.
        QTemporaryDir dir;
        // With MariaDB both connections use the test database. Otherwise a SQLite file in a
        // temporary directory is used, which two separate opens can both reach.
        const QString location =
            f.mariadb() ? f.databaseLocation() : dir.filePath(u"shop.sqlite"_s);
        auto dbA = Database::open(location);
        auto dbB = Database::open(location);
        // Each Service runs on its own connection, so a knows of B's writes only through what the
        // database shows.
        Service a(*dbA, {});
        Service b(*dbB, {});
        // Two lines are sold before the tag is taken. That way an update or delete of "first"
        // still leaves the line "kept" in the list.
        QCOMPARE(call(a, "POST", u"advente.php"_s, saleLine(u"first"_s)).status, 200);
        QCOMPARE(call(a, "POST", u"advente.php"_s, saleLine(u"kept"_s)).status, 200);
        const Response before = call(a, "GET", u"venteh.php"_s);
        const QByteArray tag = etagOf(before);
        QVERIFY(!tag.isEmpty());
        QCOMPARE(call(a, "GET", u"venteh.php"_s, {}, tag).status, 304);

        // Every branch changes sale_lines without going through a: B sells "from B", renames
        // "first" to "from B", inserts "from B" with key 1000, or deletes "first".
        if (writer == u"server"_s)
            QCOMPARE(call(b, "POST", u"advente.php"_s, saleLine(u"from B"_s)).status, 200);
        else if (writer == u"update"_s)
            dbB->exec(
                u"UPDATE `sale_lines` SET `nomproduit` = 'from B' WHERE `nomproduit` = 'first'"_s);
        else if (writer == u"insert"_s)
            insertLineBySql(*dbB, 1000, u"from B"_s);
        else
            dbB->exec(u"DELETE FROM `sale_lines` WHERE `nomproduit` = 'first'"_s);

        const Response after = call(a, "GET", u"venteh.php"_s, {}, tag);
        // The old tag must fail no matter which writer changed the table.
        QCOMPARE(after.status, 200);
        // "from B" is expected in every case except the delete. "first" survives only when a row
        // was added (second server or SQL insert), because the update renamed it and the delete
        // removed it.
        QCOMPARE(after.body.contains("\"from B\""), writer != u"delete"_s);
        QCOMPARE(after.body.contains("\"first\""), writer == u"server"_s || writer == u"insert"_s);
        // A fresh Service on B's connection builds the list from scratch, and a's answer must
        // match it byte for byte.
        Service fresh(*dbB, {});
        QCOMPARE(after.body, call(fresh, "GET", u"venteh.php"_s).body);
    }

    // A recreated database never matches a tag of the one it replaces.
    void aNewDatabaseHasItsOwnTags()
    {
        // Two temporary directories give two separate, empty databases. Their contents are alike,
        // but each must issue its own tags.
        QTemporaryDir one;
        QTemporaryDir two;
        auto first = Database::open(one.filePath(u"shop.sqlite"_s));
        auto second = Database::open(two.filePath(u"shop.sqlite"_s));
        Service a(*first, {});
        Service b(*second, {});
        const QByteArray tag = etagOf(call(a, "GET", u"venteh.php"_s));
        QVERIFY(!tag.isEmpty());
        // A tag from the first database must not give 304 on the second.
        QCOMPARE(call(b, "GET", u"venteh.php"_s, {}, tag).status, 200);
    }

    // After each change the kept answer, appended to or rebuilt, equals an answer built from
    // scratch. Steps: "sale:NAME", "lot:BARCODE:PHONE", "off:BARCODE" (modetat.php),
    // "edit" (vente.php on the first line), "del" (supvente.php on the first line),
    // "sql:IDD:NAME" (a line inserted by hand with that key).
    void keptAnswerEqualsRebuilt_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expect"); // a text the final answer must hold
        // Every row starts from a lot B1 and three sales, old1 to old3, whose answer is already
        // kept. The steps then change things, and the final answer must hold the expected text.
        QTest::newRow("inserts appended")
            << u"venteh.php"_s << QStringList{u"sale:n1"_s, u"sale:n2"_s, u"sale:n3"_s}
            << u"\"n3\""_s;
        // A lot with a new barcode, B2, comes before the sale; the sale line itself still uses B1.
        QTest::newRow("lot of a new barcode")
            << u"venteh.php"_s << QStringList{u"lot:B2:0770"_s, u"sale:n1"_s} << u"\"n1\""_s;
        // B1 is switched off and then restocked with phone 0770; the next sale must show that
        // phone rather than 0661.
        QTest::newRow("restock changes the supplier phone")
            << u"venteh.php"_s << QStringList{u"off:B1"_s, u"lot:B1:0770"_s, u"sale:n1"_s}
            << u"\"numfornuseur\":\"0770\""_s;
        QTest::newRow("update") << u"venteh.php"_s << QStringList{u"edit"_s, u"sale:n1"_s}
                                << u"\"prixt\":\"999\""_s;
        QTest::newRow("delete") << u"venteh.php"_s << QStringList{u"del"_s} << u"\"old2\""_s;
        // "read" keeps the list after the row with key 900 is added. The row with key 800 then
        // falls below a key that is already kept, so it cannot simply be put at the end.
        QTest::newRow("insert below the kept rows")
            << u"venteh.php"_s << QStringList{u"sql:900:high"_s, u"read"_s, u"sql:800:low"_s}
            << u"\"low\""_s;
        QTest::newRow("lots appended")
            << u"stock.php"_s << QStringList{u"lot:B2:0770"_s, u"lot:B3:0770"_s} << u"\"B3\""_s;
        QTest::newRow("catalogue: new barcodes appended")
            << u"vessale.php"_s << QStringList{u"lot:B2:0770"_s, u"lot:B3:0770"_s} << u"\"B3\""_s;
        // After B2 is kept, a new B1 lot with phone 0880 must replace the B1 entry of the
        // catalogue, not sit beside it.
        QTest::newRow("catalogue: a restock takes over")
            << u"vessale.php"_s << QStringList{u"lot:B2:0770"_s, u"read"_s, u"lot:B1:0880"_s}
            << u"\"0880\""_s;
        QTest::newRow("catalogue: two new lots of one barcode")
            << u"vessale.php"_s << QStringList{u"lot:B2:0770"_s, u"lot:B2:0880"_s} << u"\"0880\""_s;
        // The same four cases run on each dated list. The hand-inserted rows carry 2026-03-15, so
        // they fall into that day, month and year.
        for (const QString& dated : {u"vent.php"_s, u"mois.php"_s, u"year.php"_s}) {
            QTest::addRow("%s: inserts appended", qPrintable(dated))
                << dated << QStringList{u"sale:n1"_s, u"read"_s, u"sale:n2"_s} << u"\"n2\""_s;
            QTest::addRow("%s: update", qPrintable(dated))
                << dated << QStringList{u"edit"_s} << u"\"prixt\":\"999\""_s;
            QTest::addRow("%s: restock changes the supplier phone", qPrintable(dated))
                << dated << QStringList{u"off:B1"_s, u"lot:B1:0770"_s, u"sale:n1"_s}
                << u"\"numfornuseur\":\"0770\""_s;
            QTest::addRow("%s: insert below the kept rows", qPrintable(dated))
                << dated << QStringList{u"sql:900:high"_s, u"read"_s, u"sql:800:low"_s}
                << u"\"low\""_s;
        }
        // After B1 is switched off, vented.php must show the etat value false.
        QTest::newRow("lot switched off")
            << u"vented.php"_s << QStringList{u"lot:B2:0770"_s, u"off:B1"_s} << u"\"false\""_s;
    }
    void keptAnswerEqualsRebuilt()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, steps);
        QFETCH(QString, expect);
        // This seeds the B1 lot and three sales, old1, old2 and old3; the read that follows leaves
        // the endpoint's answer kept.
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (const QString& name : {u"old1"_s, u"old2"_s, u"old3"_s})
            f.write(u"advente.php"_s, saleLine(name));
        const QJsonArray before = f.rows(endpoint); // now kept
        // The first row's idd is what the "edit" and "del" steps target. Only rows listing sale
        // lines use those steps, so the key is present whenever it is needed.
        const QString firstIdd = before.first().toObject().value(u"idd"_s).toString();

        for (const QString& step : steps) {
            // Parts are read by position: "lot:B2:0770" splits into p[0] "lot", p[1] "B2" and p[2]
            // "0770". A step with fewer parts than its kind needs is not supported.
            const QStringList p = step.split(u':');
            if (p[0] == u"sale"_s)
                f.write(u"advente.php"_s, saleLine(p[1]));
            else if (p[0] == u"lot"_s)
                f.write(u"addclass.php"_s, lot(p[1], p[2]));
            else if (p[0] == u"off"_s)
                f.write(u"modetat.php"_s, {{u"id"_s, p[1]}, {u"etat"_s, u"false"_s}});
            else if (p[0] == u"edit"_s)
                f.write(u"vente.php"_s, {{u"id"_s, firstIdd}, {u"prixt"_s, u"999"_s}});
            else if (p[0] == u"del"_s)
                f.write(u"supvente.php"_s, {{u"nom"_s, firstIdd}});
            else if (p[0] == u"sql"_s)
                insertLineBySql(f.db(), p[1].toLongLong(), p[2]);
            else if (p[0] == u"read"_s)
                f.rows(endpoint);
        }
        // The final read goes through the fixture's service, which holds the kept answer that the
        // steps have changed.
        const ServerFixture::Reply kept = f.get(u"/torvane/"_s + endpoint);
        QCOMPARE(kept.status, 200);
        QVERIFY2(kept.body.contains(expect.toUtf8()), kept.body.constData());
        // The kept answer must equal a freshly built one byte for byte, not merely contain the
        // expected text.
        QCOMPARE(kept.body, rebuilt(endpoint));
    }

    // An edit or a delete brings the kept answer up to date as an insert does, row by row,
    // with no rebuild: after each the answer equals one built from scratch. Steps as above,
    // and "edit:N:PRICE" (vente.php on the Nth line), "del:N", "date:N:DAY" (edit_time_vente.php),
    // "ret:N" (retour.php), "lotprice:PRICE" (edit_vente.php on every line of lot 3 of B1),
    // "restock" (modvente.php on B1), "lot:N:NAME" (modproduit.php of the lots list).
    void editsPatchTheKeptAnswer_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a price edited") << u"venteh.php"_s << QStringList{u"edit:2:1234567"_s};
        // The new prices are shorter than the old ones, so a patch has to shrink each row in place
        // and cannot just overwrite bytes.
        QTest::newRow("first and last lines edited, shorter")
            << u"venteh.php"_s << QStringList{u"edit:1:9"_s, u"edit:5:8"_s};
        QTest::newRow("edit, then a sale")
            << u"venteh.php"_s << QStringList{u"edit:3:999"_s, u"sale:n1"_s};
        QTest::newRow("a sale, then it and an old line edited")
            << u"venteh.php"_s << QStringList{u"sale:n1"_s, u"edit:6:77"_s, u"edit:2:77"_s};
        QTest::newRow("first line deleted") << u"venteh.php"_s << QStringList{u"del:1"_s};
        QTest::newRow("last line deleted") << u"venteh.php"_s << QStringList{u"del:5"_s};
        // Deleting all five lines empties the kept list, and the sale that follows must then
        // become its only row.
        QTest::newRow("every line deleted, then a sale")
            << u"venteh.php"_s << QStringList{u"del:1"_s, u"del:2"_s, u"del:3"_s,
                                              u"del:4"_s, u"del:5"_s, u"sale:n1"_s};
        QTest::newRow("a return") << u"venteh.php"_s << QStringList{u"ret:4"_s};
        QTest::newRow("a lot's price on its lines")
            << u"venteh.php"_s << QStringList{u"lotprice:321"_s};
        QTest::newRow("restock") << u"venteh.php"_s << QStringList{u"restock"_s};
        QTest::newRow("day: a line moved out")
            << u"vent.php"_s << QStringList{u"date:3:2026-03-14"_s};
        QTest::newRow("day: a line moved in")
            << u"vent.php"_s
            << QStringList{u"date:3:2026-03-14"_s, u"read"_s, u"date:3:2026-03-15"_s};
        QTest::newRow("day: first line moved out and in, another out")
            << u"vent.php"_s
            << QStringList{u"date:1:2026-03-14"_s, u"read"_s, u"date:1:2026-03-15"_s,
                           u"date:4:2026-03-14"_s};
        // Dated into the list above its last kept line, with no sale after: placed like any
        // other line, in a list built without it, in an empty one (a new day, month or year),
        // or raised there by another writer. "built" forgets the kept answer and reads the list
        // again; "next" moves the clock to the list's next day, month or year and reads it;
        // "now" is the clock's day.
        for (const QString& dated : {u"vent.php"_s, u"mois.php"_s, u"year.php"_s}) {
            QTest::addRow("%s: the last line moved out and back in", qPrintable(dated))
                << dated << QStringList{u"date:5:2000-01-01"_s, u"built"_s, u"date:5:now"_s};
            QTest::addRow("%s: a line moved into an empty list", qPrintable(dated))
                << dated << QStringList{u"next"_s, u"date:3:now"_s, u"read"_s, u"date:1:now"_s};
            QTest::addRow("%s: a key raised by another writer", qPrintable(dated))
                << dated << QStringList{u"key:2:100"_s};
        }
        QTest::newRow("every line: a key raised by another writer")
            << u"venteh.php"_s << QStringList{u"key:3:100"_s, u"read"_s, u"key:raised:101"_s};
        QTest::newRow("month: a line edited and one deleted")
            << u"mois.php"_s << QStringList{u"edit:2:55"_s, u"del:4"_s};
        QTest::newRow("year: a line edited") << u"year.php"_s << QStringList{u"edit:2:55"_s};
        QTest::newRow("lots: a lot edited") << u"stock.php"_s << QStringList{u"lot:1:Farine"_s};
    }
    void editsPatchTheKeptAnswer()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, steps);
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        f.write(u"addclass.php"_s, lot(u"B2"_s, u"0770"_s));
        const QStringList codebars{u"B1"_s, u"B2"_s, u"B1"_s, u"B2"_s, u"B1"_s};
        for (int n = 1; n <= 5; ++n)
            f.write(u"advente.php"_s, saleLine(u"old%1"_s.arg(n), codebars[n - 1]));
        // The keys are read once from venteh.php, in list order. iddOf maps a 1-based line number
        // to its key and does not see later deletes or sales.
        const QJsonArray lines = f.rows(u"venteh.php"_s);
        const auto iddOf = [&](const QString& n) {
            return lines.at(n.toInt() - 1).toObject().value(u"idd"_s).toString();
        };
        f.rows(endpoint); // now kept
        // This is the build count once the answer is kept. At the end it must be unchanged, which
        // proves each step patched the answer rather than rebuilding it.
        qint64 builds = f.kept().builds();
        qint64 raised = 0;

        for (const QString& step : steps) {
            const QStringList p = step.split(u':');
            if (p[0] == u"sale"_s) {
                f.write(u"advente.php"_s, saleLine(p[1]));
            } else if (p[0] == u"edit"_s) {
                const QString idd =
                    p[1] == u"6"_s ? QString::number(iddOf(u"5"_s).toLongLong() + 1) : iddOf(p[1]);
                f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, p[2]}});
            } else if (p[0] == u"del"_s) {
                f.write(u"supvente.php"_s, {{u"nom"_s, iddOf(p[1])}});
            } else if (p[0] == u"date"_s) {
                // "now" becomes the clock's date in ISO form. For 2026-03-14 the form sends date
                // 2026-03-14, mois 2026-03 and yearr 2026.
                const QString day = p[2] == u"now"_s ? f.now().date().toString(Qt::ISODate) : p[2];
                f.write(u"edit_time_vente.php"_s, {{u"id"_s, iddOf(p[1])},
                                                   {u"date"_s, day},
                                                   {u"mois"_s, day.left(7)},
                                                   {u"yearr"_s, day.left(4)}});
            } else if (p[0] == u"ret"_s) {
                // A line returned already is refused: the lists stay as they were.
                f.post(u"/torvane/retour.php"_s, {{u"nom"_s, iddOf(p[1])}});
            } else if (p[0] == u"lotprice"_s) {
                // Sets prixt 321 through edit_vente.php on lot id 3 of barcode B1, the lot that
                // each saleLine names.
                f.write(u"edit_vente.php"_s,
                        {{u"id"_s, u"3"_s}, {u"codebar"_s, u"B1"_s}, {u"prixt"_s, p[1]}});
            } else if (p[0] == u"restock"_s) {
                f.write(u"modvente.php"_s, {{u"id"_s, u"B1"_s}});
            } else if (p[0] == u"lot"_s) {
                f.write(u"modproduit.php"_s,
                        {{u"id"_s, u"12"_s}, {u"codebar"_s, u"B1"_s}, {u"nomproduit"_s, p[2]}});
            } else if (p[0] == u"key"_s) {
                // Another program gives the Nth line (or the one raised before) the key UP
                // above the fifth line's.
                const qint64 from = p[1] == u"raised"_s ? raised : iddOf(p[1]).toLongLong();
                raised = iddOf(u"5"_s).toLongLong() + p[2].toLongLong();
                // This changes the key directly in the database, as a program other than this
                // server would.
                f.db().exec(u"UPDATE `sale_lines` SET `idd` = ? WHERE `idd` = ?"_s, {raised, from});
            } else if (p[0] == u"read"_s) {
                f.rows(endpoint);
            } else if (p[0] == u"built"_s || p[0] == u"next"_s) {
                // "built" drops the kept answers so that the next read builds afresh. "next" moves
                // the clock one day for vent.php, or to the fixed start of April 2026 or of 2027
                // for the monthly and yearly lists.
                if (p[0] == u"built"_s)
                    f.kept().clear();
                else if (endpoint == u"vent.php"_s)
                    f.setNow(f.now().addDays(1));
                else
                    f.setNow(
                        QDateTime(endpoint == u"mois.php"_s ? QDate(2026, 4, 1) : QDate(2027, 1, 1),
                                  QTime(8, 0)));
                f.rows(endpoint);
                // These steps deliberately cause a build, so the baseline moves past them.
                builds = f.kept().builds();
            }
        }
        const ServerFixture::Reply kept = f.get(u"/torvane/"_s + endpoint);
        QCOMPARE(kept.status, 200);
        // The answer after all the patches must match a fresh build byte for byte.
        QCOMPARE(kept.body, rebuilt(endpoint));
        // No build may happen beyond the ones the "built" and "next" steps counted.
        QCOMPARE(f.kept().builds(), builds);
    }

    // Two read workers share the kept list. One is held up after its snapshot was taken while
    // the other, from a newer snapshot, brings the list further: the first reads again from a
    // newer snapshot too, and the list is neither built anew nor taken back to the older state.
    void aReadBehindTheKeptListReadsAgain()
    {
        QTemporaryDir dir;
        // When the test ends, even on failure, the fixture goes back to an in-memory SQLite
        // database.
        const auto inMemoryAgain = qScopeGuard([this] { f.useSqliteFile(u":memory:"_s); });
        // With SQLite the fixture is moved to a file. This lets the two reader connections opened
        // below reach the same data as the fixture's writer.
        if (!f.mariadb()) {
            f.stop();
            f.useSqliteFile(dir.filePath(u"shop.sqlite"_s));
            f.start();
        }
        for (int n = 0; n < 3; ++n)
            f.write(u"advente.php"_s, saleLine(u"before%1"_s.arg(n)));
        // One KeptAnswers object goes into the options of both services, so they share a single
        // kept list.
        auto kept = std::make_shared<KeptAnswers>();
        Service::Options options;
        options.now = [now = f.now()] { return now; };
        options.kept = kept;
        // Each service reads through its own reader connection, so each takes its own snapshot.
        const std::unique_ptr<Database> behindDb = Database::openReader(f.databaseLocation());
        const std::unique_ptr<Database> aheadDb = Database::openReader(f.databaseLocation());
        Service behind(*behindDb, options);
        Service ahead(*aheadDb, options);
        // This first read builds the shared list; its build count is the baseline.
        QCOMPARE(call(behind, "GET", u"venteh.php"_s).status, 200);
        const qint64 builds = kept->builds();

        bool held = false;
        // The hook runs only once, because std::exchange sets held and returns its earlier value.
        // During behind's read, it sells "meanwhile" and lets ahead bring the shared list past
        // behind's snapshot.
        kept->setBeforeTake([&] {
            if (std::exchange(held, true))
                return;
            f.write(u"advente.php"_s, saleLine(u"meanwhile"_s));
            QVERIFY(call(ahead, "GET", u"venteh.php"_s).body.contains("\"meanwhile\""));
        });
        const Response late = call(behind, "GET", u"venteh.php"_s);
        // The hook is cleared before the next read through ahead, so that read is not interrupted.
        kept->setBeforeTake({});
        QVERIFY(held);
        QCOMPARE(late.status, 200);
        // The late read must include the sale made while it was held, so it read again from a
        // newer snapshot.
        QVERIFY(late.body.contains("\"meanwhile\""));
        // Neither service rebuilt the list, and ahead's read afterwards still sees the newer
        // state.
        QCOMPARE(kept->builds(), builds);
        QVERIFY(call(ahead, "GET", u"venteh.php"_s).body.contains("\"meanwhile\""));
    }

    // Any order of sales, edits, deletes, returns and moved dates: after every step each kept
    // list equals one built from scratch, and none was rebuilt.
    void keptAnswersFollowAnyEdits()
    {
        // These are the four reads that list sale lines; each one is kept and checked after every
        // step.
        const QStringList endpoints{u"venteh.php"_s, u"vent.php"_s, u"mois.php"_s, u"year.php"_s};
        // 2026-03-15 is the date the hand-written rows carry. 2026-03-02 stays in that month and
        // year but leaves the day, and 2025-12-31 leaves the year as well.
        const QStringList days{u"2026-03-15"_s, u"2026-03-02"_s, u"2025-12-31"_s};
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        QList<qint64> idds;
        // This sells a line and records its key. It takes the last row of venteh.php to be the new
        // sale.
        const auto sell = [&](const QString& name) {
            f.write(u"advente.php"_s, saleLine(name));
            const QJsonArray all = f.rows(u"venteh.php"_s);
            idds << all.last().toObject().value(u"idd"_s).toString().toLongLong();
        };
        for (int n = 0; n < 6; ++n)
            sell(u"start%1"_s.arg(n));
        for (const QString& e : endpoints)
            f.rows(e);
        const qint64 builds = f.kept().builds();
        // A fixed seed makes the 60 steps the same on every run, so a failing step can be
        // replayed.
        QRandomGenerator random(4921);
        for (int step = 0; step < 60; ++step) {
            // While no keys remain, bounded(1) always returns 0, so the only choice is a sale.
            const int what = random.bounded(idds.isEmpty() ? 1 : 5);
            // Deletes remove a key from idds, but returns do not. So a later step may return a
            // line a second time, which the server refuses.
            const QString idd =
                idds.isEmpty() ? QString() : QString::number(idds[random.bounded(idds.size())]);
            QString done;
            if (what == 0) {
                done = u"sale"_s;
                sell(u"n%1"_s.arg(step));
            } else if (what == 1) {
                const QString price = QString::number(random.bounded(1, 100000));
                done = u"edit "_s + idd + u" to "_s + price;
                f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, price}});
            } else if (what == 2) {
                done = u"delete "_s + idd;
                f.write(u"supvente.php"_s, {{u"nom"_s, idd}});
                idds.removeOne(idd.toLongLong());
            } else if (what == 3) {
                const QString day = days[random.bounded(days.size())];
                done = u"date of "_s + idd + u" to "_s + day;
                f.write(u"edit_time_vente.php"_s, {{u"id"_s, idd},
                                                   {u"date"_s, day},
                                                   {u"mois"_s, day.left(7)},
                                                   {u"yearr"_s, day.left(4)}});
            } else {
                done = u"return of "_s + idd;
                // A line returned already is refused: the lists stay as they were.
                f.post(u"/torvane/retour.php"_s, {{u"nom"_s, idd}});
            }
            // After every step, each kept list is compared with a fresh build. The failure message
            // gives the step, the action and the endpoint.
            for (const QString& e : endpoints) {
                const QByteArray kept = f.get(u"/torvane/"_s + e).body;
                QVERIFY2(kept == rebuilt(e),
                         qPrintable(u"step %1 (%2), %3"_s.arg(step).arg(done, e)));
            }
        }
        // Across all 60 steps, none of the kept lists may have been rebuilt.
        QCOMPARE(f.kept().builds(), builds);
    }

    // A read that offers to take the rows appended since its tag (A-IM: appended-rows) gets
    // just them (226 IM Used) when the kept list only appended since; any other change, a tag
    // the server cannot place, or a read that offers nothing, gets what it got before.
    void appendedRowsOnlyAfterInserts_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("status");
        // The expected status is 226 when the list only grew, 304 when nothing changed, and 200
        // otherwise.
        QTest::newRow("sales") << u"venteh.php"_s << QStringList{u"sale"_s, u"sale"_s} << 226;
        QTest::newRow("sales read in between")
            << u"venteh.php"_s << QStringList{u"sale"_s, u"read"_s, u"sale"_s} << 226;
        QTest::newRow("a lot of a new barcode") << u"venteh.php"_s << QStringList{u"lot"_s} << 226;
        QTest::newRow("nothing changed") << u"venteh.php"_s << QStringList{} << 304;
        QTest::newRow("an edit") << u"venteh.php"_s << QStringList{u"sale"_s, u"edit"_s} << 200;
        QTest::newRow("a delete") << u"venteh.php"_s << QStringList{u"del"_s, u"sale"_s} << 200;
        // venteh.php does not select by the day, so moving the clock still leaves a pure append.
        // vent.php's list changes with the day, so it gets the full answer.
        QTest::newRow("the next day, every line")
            << u"venteh.php"_s << QStringList{u"day"_s, u"sale"_s} << 226;
        QTest::newRow("the next day, the day's lines")
            << u"vent.php"_s << QStringList{u"day"_s, u"sale"_s} << 200;
        QTest::newRow("the day's lines") << u"vent.php"_s << QStringList{u"sale"_s} << 226;
        QTest::newRow("a tag it cannot place")
            << u"venteh.php"_s << QStringList{u"sale"_s, u"forget"_s} << 200;
        QTest::newRow("no offer") << u"venteh.php"_s << QStringList{u"sale"_s, u"plain"_s} << 200;
        QTest::newRow("lots") << u"stock.php"_s << QStringList{u"lot"_s} << 226;
        // Client lists are not kept, so even a pure append gets the full list.
        QTest::newRow("clients, never kept") << u"client.php"_s << QStringList{u"client"_s} << 200;
    }
    void appendedRowsOnlyAfterInserts()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, steps);
        QFETCH(int, status);
        const QString path = u"/torvane/"_s + endpoint;
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        for (const QString& name : {u"old1"_s, u"old2"_s})
            f.write(u"advente.php"_s, saleLine(name));
        f.write(u"addclient.php"_s, client(u"c1"_s));
        // The first full read gives the rows the client already holds and the tag it sends back
        // later.
        const ServerFixture::Reply held = f.get(path);
        QByteArray tag = held.etag;
        QByteArray aIm = "appended-rows";
        int n = 0;
        for (const QString& step : steps) {
            ++n;
            if (step == u"sale"_s)
                f.write(u"advente.php"_s, saleLine(u"new%1"_s.arg(n)));
            else if (step == u"lot"_s)
                f.write(u"addclass.php"_s, lot(u"N%1"_s.arg(n), u"0770"_s));
            else if (step == u"client"_s)
                f.write(u"addclient.php"_s, client(u"c%1"_s.arg(n)));
            else if (step == u"edit"_s || step == u"del"_s) {
                // Edit and delete act on the first sale line, old1, as it is listed by venteh.php.
                const QString idd =
                    f.rows(u"venteh.php"_s).first().toObject().value(u"idd"_s).toString();
                if (step == u"edit"_s)
                    f.write(u"vente.php"_s, {{u"id"_s, idd}, {u"prixt"_s, u"999"_s}});
                else
                    f.write(u"supvente.php"_s, {{u"nom"_s, idd}});
            } else if (step == u"day"_s)
                f.setNow(f.now().addDays(1));
            else if (step == u"read"_s)
                f.get(path);
            else if (step == u"forget"_s)
                tag = tag.chopped(2) + "x\"";
            else if (step == u"plain"_s)
                aIm.clear();
        }
        QList<QPair<QByteArray, QByteArray>> headers{{"If-None-Match", tag}};
        if (!aIm.isEmpty())
            headers.append({"A-IM", aIm + ", gzip;q=0.5"});
        const ServerFixture::Reply reply = f.send("GET", path, {}, {}, headers);
        QCOMPARE(reply.status, status);
        const QByteArray whole = rebuilt(endpoint);
        // Whenever the full answer is sent, it must equal a fresh build.
        if (status == 200)
            QCOMPARE(reply.body, whole);
        if (status == 226) {
            // The rows held and the rows appended are the whole list, under the tag of a whole
            // read, which then answers 304.
            QJsonArray rows = QJsonDocument::fromJson(held.body).array();
            for (const QJsonValue& row : QJsonDocument::fromJson(reply.body).array())
                rows.append(row);
            QCOMPARE(rows, QJsonDocument::fromJson(whole).array());
            // The tag of the 226 reply is a whole-list tag: sending it back must give 304.
            QCOMPARE(f.send("GET", path, {}, {}, {{"If-None-Match", reply.etag}}).status, 304);
        }
    }

    // A list of one day, month or year is kept for that one only: once the clock reaches the
    // next, its rows are selected again.
    void datedListsFollowTheClock_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QDateTime>("next");
        // Each next time falls just after the day, month or year that holds the 2026-03-15 sale.
        QTest::newRow("day") << u"vent.php"_s << QDateTime(QDate(2026, 3, 16), QTime(8, 0));
        QTest::newRow("month") << u"mois.php"_s << QDateTime(QDate(2026, 4, 1), QTime(8, 0));
        QTest::newRow("year") << u"year.php"_s << QDateTime(QDate(2027, 1, 1), QTime(8, 0));
    }
    void datedListsFollowTheClock()
    {
        QFETCH(QString, endpoint);
        QFETCH(QDateTime, next);
        f.write(u"addclass.php"_s, lot(u"B1"_s, u"0661"_s));
        f.write(u"advente.php"_s, saleLine(u"before"_s));
        // The nomproduit values show that only the "before" sale is listed.
        QCOMPARE(column(f.rows(endpoint), u"nomproduit"_s), QStringList{u"before"_s});
        f.setNow(next);
        // With no write at all, the new period's list is empty.
        QCOMPARE(f.get(u"/torvane/"_s + endpoint).body, QByteArray("[]"));
        f.write(u"advente.php"_s, saleLine(u"after"_s));
        // Only the sale made in the new period appears, and it must match a fresh build.
        QCOMPARE(column(f.rows(endpoint), u"nomproduit"_s), QStringList{u"after"_s});
        QCOMPARE(f.get(u"/torvane/"_s + endpoint).body, rebuilt(endpoint));
    }
};

// Runs the tests with a non-GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in this .cpp file.
QTEST_GUILESS_MAIN(ConditionalReads)
#include "tst_conditional.moc"
