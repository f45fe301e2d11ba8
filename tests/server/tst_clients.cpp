// Clients: addclient.php and its two reads; addventeclient.php lines are kept, not read.
#include "server_fixture.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

class Clients : public QObject
{
    Q_OBJECT
    ServerFixture f;

private slots:
    // When prepareBackend returns a reason, every test in the class is skipped. Otherwise init and
    // cleanup wrap each test function with start and stop of the fixture.
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // There are two forms: one with all six keys, and one with only the name and the telephone. In
    // the second, the four invoice fields are still present in the read, as empty strings.
    void addThenRead_data()
    {
        QTest::addColumn<Pairs>("body");
        QTest::addColumn<QStringList>("invoiceKeys"); // NIF, NIS, RCN, adrasse
        QTest::newRow("home dialog, 6 keys")
            << Pairs{{u"nom"_s, u"Sarl Nour"_s}, {u"telephone"_s, u"0550123456"_s},
                     {u"NIF"_s, u"000516"_s},    {u"NIS"_s, u"1987"_s},
                     {u"RCN"_s, u"16/00-B"_s},   {u"adrasse"_s, u"12 rue des Oliviers, Oran"_s}}
            << QStringList{u"000516"_s, u"1987"_s, u"16/00-B"_s, u"12 rue des Oliviers, Oran"_s};
        QTest::newRow("second counter, 2 keys")
            << Pairs{{u"nom"_s, u"Sarl Nour"_s}, {u"telephone"_s, u"0550123456"_s}}
            << QStringList{u""_s, u""_s, u""_s, u""_s};
    }
    void addThenRead()
    {
        QFETCH(Pairs, body);
        QFETCH(QStringList, invoiceKeys);
        // The single-row checks below rely on no client having been written before this function
        // in the fixture's store.
        f.write(u"addclient.php"_s, body);
        const QJsonArray full = f.rows(u"client.php"_s);
        QCOMPARE(full.size(), 1);
        const QJsonObject row = full.first().toObject();
        // QJsonObject::keys returns the keys sorted, so the expected list is sorted too. The
        // telephone posted as `telephone` comes back under `numtelephone`.
        QCOMPARE(row.keys(), (QStringList{u"NIF"_s, u"NIS"_s, u"RCN"_s, u"adrasse"_s, u"nom"_s,
                                          u"numtelephone"_s}));
        QCOMPARE(row[u"nom"_s].toString(), u"Sarl Nour"_s);
        QCOMPARE(row[u"numtelephone"_s].toString(), u"0550123456"_s);
        QCOMPARE((QStringList{row[u"NIF"_s].toString(), row[u"NIS"_s].toString(),
                              row[u"RCN"_s].toString(), row[u"adrasse"_s].toString()}),
                 invoiceKeys);
        // The brief list has exactly the name and the telephone, and none of the invoice fields.
        const QJsonArray brief = f.rows(u"getclient.php"_s);
        QCOMPARE(brief.size(), 1);
        QCOMPARE(brief.first().toObject(),
                 (QJsonObject{{u"nom"_s, u"Sarl Nour"_s}, {u"numtelephone"_s, u"0550123456"_s}}));
    }

    void clientsListedOldestFirst()
    {
        for (const QString& name : {u"b"_s, u"a"_s, u"c"_s})
            f.write(u"addclient.php"_s, {{u"nom"_s, name}, {u"telephone"_s, name}});
        // The name "a" is written a second time and listed twice. Clients are not merged by name,
        // and the list is in insertion order rather than sorted.
        f.write(u"addclient.php"_s, {{u"nom"_s, u"a"_s}, {u"telephone"_s, u"a"_s}});
        QCOMPARE(column(f.rows(u"getclient.php"_s), u"nom"_s),
                 (QStringList{u"b"_s, u"a"_s, u"c"_s, u"a"_s}));
    }

    void clientPurchaseLineIsKeptApart()
    {
        // The barcode has a leading space, and the day is given as text in the form "Sun, Mar 15,
        // 2026". Both are checked below as stored.
        f.write(u"addventeclient.php"_s, {{u"id"_s, u"4"_s},
                                          {u"nomproduit"_s, u"Lait"_s},
                                          {u"prixg"_s, u"90"_s},
                                          {u"prixt"_s, u"120"_s},
                                          {u"priixbini"_s, u"30"_s},
                                          {u"codebar"_s, u" 0"_s},
                                          {u"time"_s, u"Sun, Mar 15, 2026"_s},
                                          {u"user"_s, u"Sarl Nour"_s},
                                          {u"phone"_s, u"0550123456"_s}});
        QSqlQuery q = f.db().exec(u"SELECT `user`, `phone`, `codebar`, `date` FROM "
                                  "`client_purchases`"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Sarl Nour"_s);
        QCOMPARE(q.value(1).toString(), u"0550123456"_s);
        QCOMPARE(q.value(2).toString(), u" 0"_s);
        // The posted `time` text is stored in the `date` column as an ISO date.
        QCOMPARE(q.value(3).toString(), u"2026-03-15"_s);
        // The one post gives exactly one purchase row.
        QVERIFY(!q.next());
        // Such a sale records no sale line.
        QCOMPARE(f.rows(u"venteh.php"_s).size(), 0);
    }
};

QTEST_GUILESS_MAIN(Clients)
#include "tst_clients.moc"
