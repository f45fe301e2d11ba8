// The change log that lets a kept list be patched (`row_changes`): a bulk write of thousands of
// lines leaves only the depth the log keeps, trimmed after the write's commit on MariaDB (a trim
// inside the row trigger cost seconds there), and the lists read after it are right.
#include "database/schema_tables.h"
#include "schema.h"
#include "server_fixture.h"
#include "service.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace shop::server;

class ChangeLog : public QObject
{
    Q_OBJECT
    ServerFixture f;

    qint64 scalar(const QString& sql)
    {
        QSqlQuery q = f.db().exec(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    static ServerFixture::Pairs sale(const QString& codebar)
    {
        return {{u"id"_s, u"3"_s},         {u"nomproduit"_s, u"Pain"_s},
                {u"prixg"_s, u"10"_s},     {u"prixt"_s, u"15"_s},
                {u"qt"_s, u"1"_s},         {u"unm"_s, u"1"_s},
                {u"retour"_s, u"0"_s},     {u"cridi"_s, u"0"_s},
                {u"verssement"_s, u"0"_s}, {u"user"_s, u"Amine"_s},
                {u"priixbini"_s, u"5"_s},  {u"time"_s, u"Sun, Mar 15, 2026"_s},
                {u"codebar"_s, codebar}};
    }

    // `lines` sale lines of `codebar`, by doubling one sold through the server.
    void fillLines(const QString& codebar, int lines)
    {
        f.write(u"advente.php"_s, sale(codebar));
        QStringList columns;
        for (const Table& t : tablesV1())
            if (t.name == u"sale_lines"_s)
                columns = t.columns;
        const QString list = u"`"_s + columns.join(u"`, `"_s) + u"`"_s;
        for (qint64 have = 1; have < lines; have *= 2)
            f.db().exec(
                u"INSERT INTO `sale_lines` (%1) SELECT %1 FROM `sale_lines` LIMIT %2"_s.arg(list)
                    .arg(std::min<qint64>(have, lines - have)));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `sale_lines`"_s), qint64(lines));
    }

    // Whether the server's connection is running `statement` now (a MariaDB client sees its own
    // user's sessions).
    bool running(const QString& statement)
    {
        QSqlQuery q = f.db().exec(
            u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE `INFO` LIKE ?"_s,
            {QString(statement + u"%"_s)});
        return q.next() && q.value(0).toInt() > 0;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void aBulkWriteLeavesTheLogItsDepth()
    {
        constexpr int kLines = 2 * kChangeLogDepth;
        fillLines(u"613"_s, kLines);
        f.rows(u"venteh.php"_s); // kept

        // The restock marks every line: twice the log's depth of changes in one write.
        f.write(u"modvente.php"_s, {{u"id"_s, u"613"_s}});
        const QString logged = u"SELECT COUNT(*) FROM `row_changes` WHERE `name` = 'sale_lines'"_s;
        QVERIFY2(QTest::qWaitFor([&] { return scalar(logged) <= kChangeLogDepth; }, 10000),
                 qPrintable(u"%1 changes still logged"_s.arg(scalar(logged))));
        // The newest changes are the ones kept.
        QCOMPARE(scalar(u"SELECT MAX(`change_no`) - MIN(`change_no`) + 1 FROM `row_changes` "
                        "WHERE `name` = 'sale_lines'"_s),
                 qint64(kChangeLogDepth));
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        QCOMPARE(rows.size(), kLines);
        for (const QJsonValue& r : rows)
            QCOMPARE(r[u"etat"_s].toString(), u"false"_s);

        // A sale after it is logged and read as usual.
        f.write(u"vente.php"_s, {{u"id"_s, rows[0][u"idd"_s].toString()}, {u"prixt"_s, u"99"_s}});
        QCOMPARE(f.rows(u"venteh.php"_s)[0][u"prixt"_s].toString(), u"99"_s);
    }

    // A sale posted while a restock or a delete of a product's 20,000 lines runs is answered
    // at once, beside it: neither the server's writer nor the bulk write's row locks hold it.
    void aSaleGoesOnBesideABulkWrite_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("statement");
        QTest::newRow("restock") << u"modvente.php"_s << u"id"_s << u"UPDATE `sale_lines`"_s;
        QTest::newRow("delete") << u"supproduit.php"_s << u"nom"_s << u"DELETE FROM `sale_lines`"_s;
    }
    void aSaleGoesOnBesideABulkWrite()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, statement);
        if (!f.mariadb())
            QSKIP("SQLite lets one writer in at a time: a sale waits for the bulk write's "
                  "commit (aSaleWaitsLittleBehindABulkWriteOnSqlite; the server benchmark "
                  "prints how long)");
        // 20,000 lines of the product, and others after them in barcode order: the bulk write
        // finds its lines through the barcode's index.
        constexpr int kLines = 20000, kOthers = 4000;
        fillLines(u"613"_s, kLines + kOthers);
        f.db().exec(u"UPDATE `sale_lines` SET `codebar` = '7up' ORDER BY `idd` DESC LIMIT %1"_s.arg(
            kOthers));
        const QJsonArray before = f.rows(u"venteh.php"_s);
        QCOMPARE(before.size(), kLines + kOthers);

        QNetworkAccessManager net;
        QNetworkRequest bulkRequest(f.url(u"/torvane/"_s + endpoint));
        bulkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                              u"application/x-www-form-urlencoded"_s);
        std::unique_ptr<QNetworkReply> bulk(
            net.post(bulkRequest, ServerFixture::formBody({{key, u"613"_s}})));
        QVERIFY2(QTest::qWaitFor([&] { return running(statement) || bulk->isFinished(); }, 20000),
                 "the bulk write never started");
        QVERIFY2(!bulk->isFinished(),
                 "the bulk write was never seen running while the server answered");

        // A sale of a product next to it in barcode order, and one of the product itself.
        for (const QString& codebar : {u"65"_s, u"613"_s}) {
            QElapsedTimer sold;
            sold.start();
            const ServerFixture::Reply r = f.post(u"/torvane/advente.php"_s, sale(codebar));
            const qint64 ms = sold.elapsed();
            QCOMPARE(r.status, 200);
            qInfo("sale of %s beside the bulk write: %lld ms", qPrintable(codebar), ms);
            QVERIFY2(
                ms < 500,
                qPrintable(
                    u"the sale of %1 took %2 ms beside the bulk write"_s.arg(codebar).arg(ms)));
            QVERIFY2(
                !bulk->isFinished(),
                qPrintable(
                    u"the sale of %1 waited for the bulk write (%2 ms)"_s.arg(codebar).arg(ms)));
        }
        // A line of the product the bulk write has not reached yet, edited meanwhile: it waits
        // for the bulk write, and is never refused for the two writes' locks.
        QSqlQuery last = f.db().exec(
            u"SELECT MAX(`idd`) FROM `sale_lines` WHERE `codebar` = '613' AND `idd` <= ?"_s,
            {before[kLines - 1][u"idd"_s].toString().toLongLong()});
        QVERIFY(last.next());
        const QString edited = last.value(0).toString();
        last.finish();
        QCOMPARE(f.post(u"/torvane/vente.php"_s, {{u"id"_s, edited}, {u"prixt"_s, u"99"_s}}).status,
                 200);
        QElapsedTimer rest;
        rest.start();
        QVERIFY(QTest::qWaitFor([&] { return bulk->isFinished(); }, 60000));
        qInfo("the bulk write ended %lld ms after the sales", rest.elapsed());
        QCOMPARE(bulk->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

        // Every list is right afterwards: the two sales are there, and the bulk write touched
        // the lines it found (a line sold beside it may be either side of it).
        const QJsonArray after = f.rows(u"venteh.php"_s);
        int sales = 0, others = 0, untouched = 0;
        for (const QJsonValue& r : after) {
            const QString codebar = r[u"codebar"_s].toString();
            if (codebar == u"65"_s)
                ++sales;
            else if (codebar == u"7up"_s)
                others += r[u"etat"_s].toString() == u"false"_s ? 100000 : 1;
            else if (r[u"etat"_s].toString() != u"false"_s)
                ++untouched;
        }
        QCOMPARE(sales, 1);
        QCOMPARE(others, kOthers);
        for (const QJsonValue& r : after)
            if (r[u"idd"_s].toString() == edited)
                QCOMPARE(r[u"prixt"_s].toString(), u"99"_s);
        if (endpoint == u"modvente.php"_s) {
            QCOMPARE(after.size(), kLines + kOthers + 2);
            QVERIFY2(untouched <= 1, qPrintable(u"%1 lines not restocked"_s.arg(untouched)));
        } else {
            QVERIFY(after.size() == kOthers + 1 || after.size() == kOthers + 2);
        }
    }

    // A bulk write of thousands of a product's lines, scattered among other products' lines,
    // is brought into every kept list from the change log, none rebuilt: a rebuild of a shop's
    // years of lines held every till's list for seconds.
    void aBulkWriteIsPatchedIntoTheKeptLists_data()
    {
        QTest::addColumn<QString>("endpoint"); // or statements typed by hand
        QTest::addColumn<ServerFixture::Pairs>("form");
        QTest::newRow("restock") << u"modvente.php"_s << ServerFixture::Pairs{{u"id"_s, u"613"_s}};
        QTest::newRow("product deleted")
            << u"supproduit.php"_s << ServerFixture::Pairs{{u"nom"_s, u"613"_s}};
        QTest::newRow("lot edit carried to its lines")
            << u"edit_vente.php"_s
            << ServerFixture::Pairs{{u"id"_s, u"3"_s},
                                    {u"codebar"_s, u"613"_s},
                                    {u"prixt"_s, u"17"_s},
                                    {u"nomproduit"_s, u"Pain \"bis\""_s}};
        // Rows growing and shrinking in turn, and some taken out: the kept rows between them
        // move both ways.
        QTest::newRow("by hand, longer, shorter and gone")
            << u"UPDATE `sale_lines` SET `nomproduit` = CASE WHEN `idd` % 10 = 0 THEN 'P' ELSE "
               "'Pain complet aux cereales' END WHERE `codebar` = '613'; DELETE FROM `sale_lines` "
               "WHERE `idd` % 35 = 0"_s
            << ServerFixture::Pairs{};
    }
    void aBulkWriteIsPatchedIntoTheKeptLists()
    {
        QFETCH(QString, endpoint);
        QFETCH(ServerFixture::Pairs, form);
        // 4,800 lines of the product, one in five: past both the rows a kept list once
        // patched at most (2,000) and the log's former depth (4,096), a small part of the list.
        constexpr int kLines = 24000;
        fillLines(u"613"_s, kLines);
        f.db().exec(u"UPDATE `sale_lines` SET `codebar` = '7up' WHERE `idd` % 5 <> 0"_s);
        const QStringList lists{u"venteh.php"_s, u"vent.php"_s, u"mois.php"_s, u"year.php"_s};
        for (const QString& list : lists)
            QCOMPARE(f.rows(list).size(), kLines);
        const qint64 builds = f.kept().builds();

        if (endpoint.endsWith(u".php"_s)) {
            QCOMPARE(f.post(u"/torvane/"_s + endpoint, form).status, 200);
        } else {
            for (const QString& statement : endpoint.split(u"; "_s))
                f.db().exec(statement);
        }
        for (const QString& list : lists) {
            Service::Options options;
            options.now = [now = f.now()] { return now; };
            Service fresh(f.db(), options);
            Request whole;
            whole.method = "GET";
            whole.path = u"/torvane/"_s + list;
            const QByteArray rebuilt = fresh.handle(whole).body;
            QVERIFY2(f.get(u"/torvane/"_s + list).body == rebuilt, qPrintable(list));
        }
        QCOMPARE(f.kept().builds(), builds);
    }

    // SQLite lets one writer in at a time: a sale posted while a restock or a delete of a
    // product's 20,000 lines runs waits for its commit, so the bulk write must be quick. Its
    // change bookkeeping, written row by row, took a third of it at 500,000 lines (the server
    // benchmark prints the wait); what is checked here is the rows it writes, as the time at
    // this size varies more from one machine to the next than it gained.
    void aSaleWaitsLittleBehindABulkWriteOnSqlite_data() { aSaleGoesOnBesideABulkWrite_data(); }
    void aSaleWaitsLittleBehindABulkWriteOnSqlite()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        if (f.mariadb())
            QSKIP("MariaDB writes the sale beside the bulk write (aSaleGoesOnBesideABulkWrite)");
        constexpr int kLines = 20000, kOthers = 4000;
        fillLines(u"613"_s, kLines + kOthers);
        f.db().exec(u"UPDATE `sale_lines` SET `codebar` = '7up' WHERE `idd` IN (SELECT `idd` "
                    "FROM `sale_lines` ORDER BY `idd` DESC LIMIT %1)"_s.arg(kOthers));
        QCOMPARE(f.rows(u"venteh.php"_s).size(), kLines + kOthers); // kept
        const qint64 changesBefore =
            scalar(u"SELECT `changes` FROM `table_versions` WHERE `name` = 'sale_lines'"_s);
        // The rows the server's own connection writes, its triggers' included.
        const qint64 writtenBefore = scalar(u"SELECT total_changes()"_s);
        const qint64 loggedBefore =
            scalar(u"SELECT COUNT(*) FROM `row_changes` WHERE `name` = 'sale_lines'"_s);

        const auto request = [&](const QString& name) {
            QNetworkRequest r(f.url(u"/torvane/"_s + name));
            r.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
            return r;
        };
        // The sale leaves as soon as the bulk write is sent whole, and reaches the server
        // behind it.
        QNetworkAccessManager net;
        std::unique_ptr<QNetworkReply> sale;
        QElapsedTimer sold;
        qint64 ms = -1;
        std::unique_ptr<QNetworkReply> bulk(
            net.post(request(endpoint), ServerFixture::formBody({{key, u"613"_s}})));
        connect(bulk.get(), &QNetworkReply::uploadProgress, this, [&](qint64 sent, qint64 total) {
            if (sale || sent < total)
                return;
            sold.start();
            sale.reset(
                net.post(request(u"advente.php"_s), ServerFixture::formBody(this->sale(u"613"_s))));
            connect(sale.get(), &QNetworkReply::finished, this, [&] { ms = sold.elapsed(); });
        });
        QVERIFY(QTest::qWaitFor([&] { return ms >= 0 && bulk->isFinished(); }, 60000));
        QCOMPARE(bulk->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(sale->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // It came after the bulk write: its line is neither deleted nor restocked.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `sale_lines` WHERE `codebar` = '613' AND "
                        "`etat` <> 'false'"_s),
                 qint64(1));
        qInfo("a sale behind the bulk write: %lld ms", ms);
        QVERIFY2(ms < 2000, qPrintable(u"the sale waited %1 ms for the bulk write"_s.arg(ms)));
        // The lines themselves, the log's newest entries in, the older ones past its depth
        // out, and a few rows more: no bookkeeping row by row (three rows a line).
        const qint64 logged = std::min<qint64>(kLines, kChangeLogDepth);
        const qint64 trimmed = std::max<qint64>(0, loggedBefore + logged - kChangeLogDepth);
        const qint64 written = scalar(u"SELECT total_changes()"_s) - writtenBefore;
        QVERIFY2(
            written < kLines + logged + trimmed + 100,
            qPrintable(u"%1 rows written for a bulk write of %2 lines"_s.arg(written).arg(kLines)));

        // The counters and the log are those the row triggers keep: one change a line, the
        // newest kChangeLogDepth logged, and the lists right.
        QCOMPARE(scalar(u"SELECT `changes` FROM `table_versions` WHERE `name` = 'sale_lines'"_s),
                 changesBefore + kLines);
        const qint64 changes = changesBefore + kLines;
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `row_changes` WHERE `name` = 'sale_lines' AND "
                        "`change_no` > %1"_s.arg(changes - kChangeLogDepth)),
                 std::min<qint64>(changes, kChangeLogDepth));
        const QJsonArray after = f.rows(u"venteh.php"_s);
        QCOMPARE(after.size(),
                 endpoint == u"supproduit.php"_s ? kOthers + 1 : kLines + kOthers + 1);
    }

    // The row triggers stand aside only inside the server's own bulk statement: one refused
    // half way leaves no trace, and any other writer's update or delete still moves the
    // counters and the log.
    void theTriggersStandAsideOnlyForABulkStatement()
    {
        if (f.mariadb())
            QSKIP("MariaDB keeps its row triggers for every statement");
        fillLines(u"613"_s, 100);
        const QString changes =
            u"SELECT `changes` FROM `table_versions` WHERE `name` = 'sale_lines'"_s;
        const qint64 before = scalar(changes);
        f.db().exec(u"CREATE TRIGGER `refuses` AFTER DELETE ON `sale_lines` WHEN OLD.`idd` = 50 "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        QCOMPARE(f.post(u"/torvane/supproduit.php"_s, {{u"nom"_s, u"613"_s}}).status, 500);
        f.db().exec(u"DROP TRIGGER `refuses`"_s);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `sale_lines`"_s), qint64(100));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `bulk_statements`"_s), qint64(0));
        QCOMPARE(scalar(changes), before);

        f.db().exec(u"DELETE FROM `sale_lines` WHERE `idd` IN (7, 8)"_s);
        f.db().exec(u"UPDATE `sale_lines` SET `etat` = 'false' WHERE `idd` = 9"_s);
        QCOMPARE(scalar(changes), before + 3);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `row_changes` WHERE `name` = 'sale_lines' AND "
                        "`change_no` > %1"_s.arg(before)),
                 qint64(3));
        // A bulk write within what a kept list is patched with logs each line once, numbered
        // on from the counter, as the triggers do.
        QCOMPARE(f.rows(u"venteh.php"_s).size(), 98); // kept
        f.write(u"supproduit.php"_s, {{u"nom"_s, u"613"_s}});
        QCOMPARE(scalar(changes), before + 3 + 98);
        QCOMPARE(scalar(u"SELECT COUNT(DISTINCT `old_key`) FROM `row_changes` WHERE `name` = "
                        "'sale_lines' AND `change_no` > %1 AND `change_no` <= %2 AND `old_key` = "
                        "`new_key` AND `old_key` BETWEEN 1 AND 100 AND `old_key` NOT IN (7, 8)"_s
                            .arg(before + 3)
                            .arg(before + 3 + 98)),
                 qint64(98));
        QCOMPARE(f.rows(u"venteh.php"_s).size(), 0);
    }
};

QTEST_GUILESS_MAIN(ChangeLog)
#include "tst_changelog.moc"
