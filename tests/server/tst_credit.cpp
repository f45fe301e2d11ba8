// Credit rows: cridi.php creates, cridi2.php records a payment, cridi3.php deletes.
#include "server_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

Pairs credit(const QString& nom, const QString& prixt)
{
    return {{u"nom"_s, nom},
            {u"prenom"_s, u""_s},
            {u"card"_s, u""_s},
            {u"telephone"_s, nom},
            {u"nomproduit"_s, u"Frigo"_s},
            {u"prixt"_s, prixt},
            {u"prixg"_s, u"700"_s},
            {u"priixbini"_s, u"200"_s},
            {u"cridi"_s, u"100"_s},
            {u"numbon"_s, u"0012457545421"_s},
            {u"qut"_s, u"1"_s}};
}

} // namespace

class Credit : public QObject
{
    Q_OBJECT
    ServerFixture f;

    QJsonObject rowOf(const QString& nom)
    {
        for (const QJsonValue& r : f.rows(u"crid1.php"_s))
            if (r[u"nom"_s].toString() == nom)
                return r.toObject();
        return {};
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void newCreditReadsBackRenamed()
    {
        f.write(u"cridi.php"_s, credit(u"Karim"_s, u"900"_s));
        const QJsonArray rows = f.rows(u"crid1.php"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        for (auto it = row.begin(); it != row.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QVariantMap expected{{u"nom"_s, u"Karim"_s},
                                   {u"prenom"_s, u""_s},
                                   {u"telephone"_s, u"Karim"_s},
                                   {u"nomproduit"_s, u"Frigo"_s},
                                   {u"prixt"_s, u"900"_s},
                                   {u"prixg"_s, u"700"_s},
                                   {u"prixbene"_s, u"200"_s},
                                   {u"cridii"_s, u"100"_s},
                                   {u"qt"_s, u"1"_s},
                                   {u"numbon"_s, u"0012457545421"_s},
                                   {u"date"_s, u"2026-03-15"_s},
                                   {u"mois"_s, u"2026-03"_s},
                                   {u"year"_s, u"2026"_s},
                                   {u"datecridi"_s, u""_s}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(row[it.key()].toString(), it.value().toString());
        QVERIFY(row[u"id"_s].toString().toLongLong() > 0);
    }

    // The paid total is kept as typed: "900" and "900.0" are different texts to the screen.
    void paymentIsStoredVerbatim_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::newRow("whole") << u"900"_s;
        QTest::newRow("real text") << u"900.0"_s;
        QTest::newRow("empty") << u""_s;
    }
    void paymentIsStoredVerbatim()
    {
        QFETCH(QString, paid);
        f.write(u"cridi.php"_s, credit(u"Karim"_s, u"900"_s));
        f.write(u"cridi.php"_s, credit(u"Nadia"_s, u"500"_s));
        f.setNow(QDateTime(QDate(2026, 4, 2), QTime(9, 0)));
        f.write(u"cridi2.php"_s,
                {{u"nom"_s, rowOf(u"Karim"_s)[u"id"_s].toString()}, {u"cridi"_s, paid}});
        const QJsonObject karim = rowOf(u"Karim"_s);
        QCOMPARE(karim[u"cridii"_s].toString(), paid);
        QCOMPARE(karim[u"datecridi"_s].toString(), u"2026-04-02"_s);
        QCOMPARE(karim[u"date"_s].toString(), u"2026-03-15"_s);
        const QJsonObject nadia = rowOf(u"Nadia"_s);
        QCOMPARE(nadia[u"cridii"_s].toString(), u"100"_s);
        QCOMPARE(nadia[u"datecridi"_s].toString(), u""_s);
    }

    void deleteOneCredit()
    {
        f.write(u"cridi.php"_s, credit(u"Karim"_s, u"900"_s));
        f.write(u"cridi.php"_s, credit(u"Nadia"_s, u"500"_s));
        f.write(u"cridi3.php"_s, {{u"nom"_s, rowOf(u"Karim"_s)[u"id"_s].toString()}});
        QCOMPARE(column(f.rows(u"crid1.php"_s), u"nom"_s), QStringList{u"Nadia"_s});
    }

    // A credit row names the line it credits (barcode and size with its bon); the return of
    // that line closes it: it stays in the client's history owing nothing, its first price and
    // what was given back kept. A payment after the close, or a close after a payment the
    // return did not read, is refused.
    void returnClosesTheRowAndRefusesWhatComesAfter()
    {
        Pairs form = credit(u"Karim"_s, u"3000"_s);
        form << Pairs{{u"codebar"_s, u"6130000000074"_s}, {u"taille"_s, u"M"_s}};
        f.write(u"cridi.php"_s, form);
        const QString id = rowOf(u"Karim"_s)[u"id"_s].toString();
        QCOMPARE(rowOf(u"Karim"_s)[u"codebar"_s].toString(), u"6130000000074"_s);
        QCOMPARE(rowOf(u"Karim"_s)[u"taille"_s].toString(), u"M"_s);
        QCOMPARE(rowOf(u"Karim"_s)[u"etat"_s].toString(), u""_s);
        f.write(u"cridi2.php"_s, {{u"nom"_s, id}, {u"cridi"_s, u"1000"_s}});
        // A return that read 100 paid is refused: 1,000 was paid since.
        QCOMPARE(f.post(u"/torvane/cridi3.php"_s,
                        {{u"nom"_s, id}, {u"rendu"_s, u"100"_s}, {u"cridii"_s, u"100"_s}})
                     .status,
                 409);
        f.write(u"cridi3.php"_s,
                {{u"nom"_s, id}, {u"rendu"_s, u"1000"_s}, {u"cridii"_s, u"1000"_s}});
        const QJsonObject closed = rowOf(u"Karim"_s);
        QCOMPARE(closed[u"etat"_s].toString(), u"rendu"_s);
        QCOMPARE(closed[u"prixi"_s].toString(), u"3000"_s);
        QCOMPARE(closed[u"prixt"_s].toString(), u"1000"_s);
        QCOMPARE(closed[u"cridii"_s].toString(), u"1000"_s);
        QCOMPARE(closed[u"rendu"_s].toString(), u"1000"_s);
        // A payment in flight lands after the close: refused, the row unchanged.
        QCOMPARE(f.post(u"/torvane/cridi2.php"_s, {{u"nom"_s, id}, {u"cridi"_s, u"1500"_s}}).status,
                 409);
        QCOMPARE(rowOf(u"Karim"_s)[u"cridii"_s].toString(), u"1000"_s);
        QCOMPARE(f.post(u"/torvane/cridi3.php"_s,
                        {{u"nom"_s, id}, {u"rendu"_s, u"1000"_s}, {u"cridii"_s, u"1000"_s}})
                     .status,
                 409);
        // "Suprimer:" still deletes.
        f.write(u"cridi3.php"_s, {{u"nom"_s, id}});
        QVERIFY(rowOf(u"Karim"_s).isEmpty());
    }

    // A return line names the sold line it gives back, a payment line its credit row: stored
    // as posted and read back by every list of sale lines; "" when not posted.
    void saleLinesCarryTheirNames()
    {
        const Pairs line{{u"id"_s, u"7"_s},           {u"nomproduit"_s, u"Jean"_s},
                         {u"prixg"_s, u"2000"_s},     {u"prixt"_s, u"3000"_s},
                         {u"priixbini"_s, u"1000"_s}, {u"time"_s, u"Sun, Mar 15, 2026"_s}};
        f.write(u"advente.php"_s, line);
        f.write(u"advente.php"_s, line + Pairs{{u"rendu"_s, u"1"_s}});
        f.write(u"advente.php"_s, line + Pairs{{u"credit"_s, u"12"_s}});
        for (const QString& list :
             {u"venteh.php"_s, u"vent.php"_s, u"mois.php"_s, u"year.php"_s, u"getvente.php"_s}) {
            const QJsonArray rows = f.rows(list);
            QCOMPARE(column(rows, u"rendu"_s), QStringList({u""_s, u"1"_s, u""_s}));
            QCOMPARE(column(rows, u"credit"_s), QStringList({u""_s, u""_s, u"12"_s}));
        }
    }
};

QTEST_GUILESS_MAIN(Credit)
#include "tst_credit.moc"
