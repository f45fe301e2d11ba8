// The change log that lets a kept list be patched (`row_changes`): a bulk write of thousands of
// lines leaves only the depth the log keeps, trimmed after the write's commit on MariaDB (a trim
// inside the row trigger cost seconds there), and the lists read after it are right.
#include "schema.h"
#include "schema_tables.h"
#include "server_fixture.h"

#include <QSqlQuery>
#include <QTest>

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
        f.write(u"advente.php"_s, {{u"id"_s, u"3"_s},         {u"nomproduit"_s, u"Pain"_s},
                                   {u"prixg"_s, u"10"_s},     {u"prixt"_s, u"15"_s},
                                   {u"qt"_s, u"1"_s},         {u"unm"_s, u"1"_s},
                                   {u"retour"_s, u"0"_s},     {u"cridi"_s, u"0"_s},
                                   {u"verssement"_s, u"0"_s}, {u"user"_s, u"Amine"_s},
                                   {u"priixbini"_s, u"5"_s},  {u"time"_s, u"Sun, Mar 15, 2026"_s},
                                   {u"codebar"_s, u"613"_s}});
        // 8,192 lines of one barcode, by doubling.
        QStringList columns;
        for (const Table& t : tablesV1())
            if (t.name == u"sale_lines"_s)
                columns = t.columns;
        const QString list = u"`"_s + columns.join(u"`, `"_s) + u"`"_s;
        for (int i = 0; i < 13; ++i)
            f.db().exec(u"INSERT INTO `sale_lines` (%1) SELECT %1 FROM `sale_lines`"_s.arg(list));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM `sale_lines`"_s), 8192);
        f.rows(u"venteh.php"_s); // kept

        // The restock marks every line: 8,192 changes in one write.
        f.write(u"modvente.php"_s, {{u"id"_s, u"613"_s}});
        const QString logged = u"SELECT COUNT(*) FROM `row_changes` WHERE `name` = 'sale_lines'"_s;
        QVERIFY2(QTest::qWaitFor([&] { return scalar(logged) <= kChangeLogDepth; }, 10000),
                 qPrintable(u"%1 changes still logged"_s.arg(scalar(logged))));
        // The newest changes are the ones kept.
        QCOMPARE(scalar(u"SELECT MAX(`change_no`) - MIN(`change_no`) + 1 FROM `row_changes` "
                        "WHERE `name` = 'sale_lines'"_s),
                 qint64(kChangeLogDepth));
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        QCOMPARE(rows.size(), 8192);
        for (const QJsonValue& r : rows)
            QCOMPARE(r[u"etat"_s].toString(), u"false"_s);

        // A sale after it is logged and read as usual.
        f.write(u"vente.php"_s, {{u"id"_s, rows[0][u"idd"_s].toString()}, {u"prixt"_s, u"99"_s}});
        QCOMPARE(f.rows(u"venteh.php"_s)[0][u"prixt"_s].toString(), u"99"_s);
    }
};

QTEST_GUILESS_MAIN(ChangeLog)
#include "tst_changelog.moc"
