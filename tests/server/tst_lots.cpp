// Stock lots: addclass.php, the catalogue, the active-lot switches and the stock reads.
#include "server_fixture.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

// The exact key set of a stock.php row: newLotReadsBackWithServerDates checks that each one is a
// string and that the row has no others, and catalogue expects vessale.php rows to carry these 19
// keys plus two more.
const QStringList kLotKeys{u"idd"_s,          u"id"_s,           u"codebar"_s, u"nomproduit"_s,
                           u"prixg"_s,        u"prixt"_s,        u"prixt2"_s,  u"priixbini"_s,
                           u"prixg2"_s,       u"prixbini2"_s,    u"qtac"_s,    u"stock"_s,
                           u"exp"_s,          u"time"_s,         u"mois"_s,    u"anne"_s,
                           u"nomfornuseur"_s, u"numfornuseur"_s, u"etat"_s};

// The purchase entry's body, in its key order.
Pairs purchase(const QString& codebar, const QString& name)
{
    // Only the barcode and the name vary, so tests tell lots apart by name. Every lot gets id
    // "12", which is why lotEdit's two lots differ only by barcode. The posted keys priixbini2 and
    // fornuseur come back as prixbini2 and nomfornuseur, and the long-form time is replaced by the
    // server.
    return {{u"id"_s, u"12"_s},
            {u"nomproduit"_s, name},
            {u"prixg"_s, u"150"_s},
            {u"prixt"_s, u"200"_s},
            {u"priixbini"_s, u"50"_s},
            {u"codebar"_s, codebar},
            {u"stock"_s, u"24"_s},
            {u"time"_s, u"Sun, Mar 15, 2026"_s},
            {u"exp"_s, u"2027-01-31"_s},
            {u"prixt2"_s, u"190"_s},
            {u"fornuseur"_s, u"Sarl Atlas"_s},
            {u"numfornuseur"_s, u"0661000000"_s},
            {u"prixg2"_s, u"133.5"_s},
            {u"qtac"_s, u"20"_s},
            {u"priixbini2"_s, u"66.5"_s}};
}

} // namespace

// Each test starts the fixture server in init and stops it in cleanup, and the counts the tests
// expect (one row after one purchase) rely on each test beginning with empty tables.
class Lots : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // Runs "add:BARCODE:NAME", "off:BARCODE" (modetat.php), "on:NAME" (modeprod.php),
    // "off1:NAME" (modetat3.php), "del:NAME" (suppro.php).
    void run(const QStringList& actions)
    {
        // Actions run in list order, so "off:A" only touches lots added before it. A name or
        // barcode can't hold ':', but spaces survive: "add:A :a-space" gives barcode "A ". Unknown
        // verbs are ignored, and a verb without its fields would index past the split list.
        for (const QString& a : actions) {
            const QStringList p = a.split(u':');
            if (p[0] == u"add"_s)
                f.write(u"addclass.php"_s, purchase(p[1], p[2]));
            else if (p[0] == u"off"_s)
                f.write(u"modetat.php"_s, {{u"id"_s, p[1]}, {u"etat"_s, u"false"_s}});
            else if (p[0] == u"on"_s)
                f.write(u"modeprod.php"_s, {{u"id"_s, iddOf(p[1])}});
            else if (p[0] == u"off1"_s)
                f.write(u"modetat3.php"_s, {{u"id"_s, iddOf(p[1])}, {u"etat"_s, u"false"_s}});
            else if (p[0] == u"del"_s)
                f.write(u"suppro.php"_s, {{u"nom"_s, iddOf(p[1])}});
        }
    }
    // Reads stock.php afresh on each call and returns the idd of the first row with that name, or
    // an empty string when none matches; test names are unique, so the first match is the lot.
    QString iddOf(const QString& name)
    {
        for (const QJsonValue& r : f.rows(u"stock.php"_s))
            if (r[u"nomproduit"_s].toString() == name)
                return r[u"idd"_s].toString();
        return {};
    }
    // Collects names of lots whose etat is "treu", the server's spelling for an active lot, in
    // stock.php row order, so the switches tests compare order as well as membership.
    QStringList activeLots()
    {
        QStringList out;
        for (const QJsonValue& r : f.rows(u"stock.php"_s))
            if (r[u"etat"_s].toString() == u"treu"_s)
                out << r[u"nomproduit"_s].toString();
        return out;
    }

private slots:
    // Every test is skipped, with the fixture's reason, when the backend can't be prepared.
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // One purchase must read back as one row with all 19 keys as strings and none extra.
    void newLotReadsBackWithServerDates()
    {
        f.write(u"addclass.php"_s, purchase(u"6130000000017"_s, u"Huile 1L"_s));
        const QJsonArray rows = f.rows(u"stock.php"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject lot = rows.first().toObject();
        for (const QString& key : kLotKeys)
            QVERIFY2(lot.value(key).isString(), qPrintable(key));
        QCOMPARE(lot.size(), kLotKeys.size());
        // The posted "yMMMEd" day is replaced by the entry day in the stock screen's forms.
        QCOMPARE(lot[u"time"_s].toString(), u"2026-03-15"_s);
        // mois and anne are cut from the stored day: "2026-03-15" gives "2026-03" and "2026".
        QCOMPARE(lot[u"mois"_s].toString(), u"2026-03"_s);
        QCOMPARE(lot[u"anne"_s].toString(), u"2026"_s);
        QCOMPARE(lot[u"etat"_s].toString(), u"treu"_s);
        QCOMPARE(lot[u"nomfornuseur"_s].toString(), u"Sarl Atlas"_s);
        QCOMPARE(lot[u"prixbini2"_s].toString(), u"66.5"_s);
        QCOMPARE(lot[u"prixg2"_s].toString(), u"133.5"_s);
        QCOMPARE(lot[u"id"_s].toString(), u"12"_s);
        QCOMPARE(lot[u"exp"_s].toString(), u"2027-01-31"_s);
        QVERIFY(lot[u"idd"_s].toString().toLongLong() > 0);
        // With a single lot, vented.php answers exactly the same rows as stock.php.
        QCOMPARE(f.rows(u"vented.php"_s), rows);
    }

    // vessale.php lists one row per barcode, the newest active lot of it, ordered by lot age. In
    // the restock row a1 is switched off by barcode, then a2 is entered after b1, so b1 comes
    // first.
    void catalogue_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("oldest first")
            << QStringList{u"add:B:b1"_s, u"add:A:a1"_s} << QStringList{u"b1"_s, u"a1"_s};
        QTest::newRow("a restock lists only the new lot")
            << QStringList{u"add:A:a1"_s, u"add:B:b1"_s, u"off:A"_s, u"add:A:a2"_s}
            << QStringList{u"b1"_s, u"a2"_s};
        // a1, a2 and a3 share barcode A and are all active, and switching a1 on again doesn't
        // matter: only a3, the newest, is listed.
        QTest::newRow("two active lots of one barcode: the newest")
            << QStringList{u"add:A:a1"_s, u"add:A:a2"_s, u"add:A:a3"_s, u"on:a1"_s}
            << QStringList{u"a3"_s};
        QTest::newRow("a barcode with no active lot is not listed")
            << QStringList{u"add:A:a1"_s, u"add:B:b1"_s, u"off:A"_s} << QStringList{u"b1"_s};
        // Barcodes are compared as stored, so "A", "A " and " A" are three products, each listed
        // once.
        QTest::newRow("barcodes differing by a space are different products")
            << QStringList{u"add:A:a1"_s, u"add:A :a-space"_s, u"add: A:space-a"_s}
            << QStringList{u"a1"_s, u"a-space"_s, u"space-a"_s};
    }
    // Besides the names and their order, every catalogue row must carry verssement and cridi as
    // "0", etat "treu", and 21 keys in all.
    void catalogue()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, listed);
        run(actions);
        const QJsonArray rows = f.rows(u"vessale.php"_s);
        QCOMPARE(column(rows, u"nomproduit"_s), listed);
        for (const QJsonValue& r : rows) {
            QCOMPARE(r[u"verssement"_s].toString(), u"0"_s);
            QCOMPARE(r[u"cridi"_s].toString(), u"0"_s);
            QCOMPARE(r[u"etat"_s].toString(), u"treu"_s);
            QCOMPARE(r.toObject().size(), kLotKeys.size() + 2);
        }
    }

    // The starting lots are a1 and a2 on barcode A and b1 on barcode B, so switching off by
    // barcode reaches two lots while the single-lot switches reach one.
    void switches_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("active");
        const QStringList three{u"add:A:a1"_s, u"add:A:a2"_s, u"add:B:b1"_s};
        QTest::newRow("modetat turns off one barcode only")
            << three + QStringList{u"off:A"_s} << QStringList{u"b1"_s};
        QTest::newRow("modetat of an unknown barcode changes nothing")
            << three + QStringList{u"off:C"_s} << QStringList{u"a1"_s, u"a2"_s, u"b1"_s};
        QTest::newRow("modetat3 turns off one lot")
            << three + QStringList{u"off1:a2"_s} << QStringList{u"a1"_s, u"b1"_s};
        // off:A turns off both A lots, then modeprod turns a1 back on alone; a2 stays off.
        QTest::newRow("modeprod turns on one lot")
            << three + QStringList{u"off:A"_s, u"on:a1"_s} << QStringList{u"a1"_s, u"b1"_s};
        QTest::newRow("the switch: one on, the others off")
            << three + QStringList{u"on:a1"_s, u"off1:a2"_s} << QStringList{u"a1"_s, u"b1"_s};
        QTest::newRow("suppro deletes one lot")
            << three + QStringList{u"del:a1"_s} << QStringList{u"a2"_s, u"b1"_s};
    }
    // Runs the switches in order and compares the active names in stock.php order.
    void switches()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, active);
        run(actions);
        QCOMPARE(activeLots(), active);
    }

    // modproduit.php names the lot by `id` and `codebar`; keys not sent stay as stored.
    void lotEdit_data()
    {
        // The first body names the lot by codebar A and id 12. Both seeded lots have id 12, so
        // only the barcode keeps the other lot untouched. The 8-key case expects qtac, prixg2 and
        // prixbini2 to keep their purchase values 20, 133.5 and 66.5.
        QTest::addColumn<Pairs>("body");
        QTest::addColumn<QVariantMap>("expected");
        const Pairs suppliers{
            {u"codebar"_s, u"A"_s},   {u"id"_s, u"12"_s},     {u"nomproduit"_s, u"Huile 2L"_s},
            {u"prixg"_s, u"300.5"_s}, {u"prixt"_s, u"400"_s}, {u"priixbini"_s, u"99.5"_s},
            {u"stock"_s, u"30"_s},    {u"prixt2"_s, u"380"_s}};
        QTest::newRow("suppliers' screen, 8 keys")
            << suppliers
            << QVariantMap{{u"nomproduit"_s, u"Huile 2L"_s}, {u"prixg"_s, u"300.5"_s},
                           {u"priixbini"_s, u"99.5"_s},      {u"stock"_s, u"30"_s},
                           {u"prixt2"_s, u"380"_s},          {u"qtac"_s, u"20"_s},
                           {u"prixg2"_s, u"133.5"_s},        {u"prixbini2"_s, u"66.5"_s}};
        // The 11-key body also sets qtac, prixg2 and prixbini2, while etat and time, never sent,
        // keep "treu" and the entry day.
        QTest::newRow("stock screen, 11 keys") << suppliers + Pairs{{u"qtac"_s, u"25"_s},
                                                                    {u"prixg2"_s, u"150.0"_s},
                                                                    {u"prixbini2"_s, u"250.0"_s}}
                                               << QVariantMap{{u"qtac"_s, u"25"_s},
                                                              {u"prixg2"_s, u"150.0"_s},
                                                              {u"prixbini2"_s, u"250.0"_s},
                                                              {u"etat"_s, u"treu"_s},
                                                              {u"time"_s, u"2026-03-15"_s}};
    }
    // rows.at(0) is the target because it was entered first and stock.php lists lots in entry
    // order; the second lot must keep its name and its stock of 24.
    void lotEdit()
    {
        QFETCH(Pairs, body);
        QFETCH(QVariantMap, expected);
        f.write(u"addclass.php"_s, purchase(u"A"_s, u"target"_s));
        f.write(u"addclass.php"_s, purchase(u"B"_s, u"same-id-other-barcode"_s));
        f.write(u"modproduit.php"_s, body);
        const QJsonArray rows = f.rows(u"stock.php"_s);
        const QJsonObject edited = rows.at(0).toObject();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(edited[it.key()].toString(), it.value().toString());
        QCOMPARE(rows.at(1)[u"nomproduit"_s].toString(), u"same-id-other-barcode"_s);
        QCOMPARE(rows.at(1)[u"stock"_s].toString(), u"24"_s);
    }

    // The one number the server answers: the purchase entry adds 1 to it as it is.
    void lastLotNumber()
    {
        // On an empty table the reply is byte for byte one row whose MAX(idd) is the number 0, not
        // a string.
        QCOMPARE(f.get(u"/torvane/lastelment.php"_s).body,
                 QByteArray(R"json([{"MAX(idd)":0}])json"));
        run({u"add:A:a"_s, u"add:B:b"_s, u"add:C:c"_s});
        // Yields -1 when the value isn't a JSON number, so a string reply fails the comparisons
        // below.
        auto maxIdd = [this] {
            const QJsonValue v = f.get(u"/torvane/lastelment.php"_s).array().at(0)[u"MAX(idd)"_s];
            return v.isDouble() ? qint64(v.toDouble()) : -1;
        };
        QCOMPARE(maxIdd(), iddOf(u"c"_s).toLongLong());
        // Deleting b, which isn't the newest, leaves the maximum at c's idd.
        run({u"del:b"_s});
        QCOMPARE(maxIdd(), iddOf(u"c"_s).toLongLong());
        // Holds a's idd; once c is deleted, a is the newest remaining lot.
        const qint64 b = iddOf(u"a"_s).toLongLong();
        run({u"del:c"_s});
        QCOMPARE(maxIdd(), b);
    }

    // Lots entered on several days, read on 2026-03-15.
    void periodReads_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("purchase list: today's lots")
            << u"get_add.php"_s << QStringList{u"today-off"_s, u"today"_s};
        QTest::newRow("this month, active or not")
            << u"vessalemois.php"_s << QStringList{u"march-1"_s, u"today-off"_s, u"today"_s};
        QTest::newRow("this year")
            << u"vessaleanne.php"_s
            << QStringList{u"jan"_s, u"march-1"_s, u"today-off"_s, u"today"_s};
        QTest::newRow("every lot")
            << u"stock.php"_s
            << QStringList{u"last-year"_s, u"jan"_s, u"march-1"_s, u"today-off"_s, u"today"_s};
    }
    void periodReads()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, expected);
        // Each lot is entered at 08:00 on its own day with barcode "C-" plus its name; the reads
        // happen at 19:00 on 2026-03-15.
        const QList<QPair<QString, QDate>> lots{{u"last-year"_s, QDate(2025, 3, 15)},
                                                {u"jan"_s, QDate(2026, 1, 20)},
                                                {u"march-1"_s, QDate(2026, 3, 1)},
                                                {u"today-off"_s, QDate(2026, 3, 15)},
                                                {u"today"_s, QDate(2026, 3, 15)}};
        for (const auto& [name, day] : lots) {
            f.setNow(QDateTime(day, QTime(8, 0)));
            f.write(u"addclass.php"_s, purchase(u"C-"_s + name, name));
        }
        // today-off is switched off before the reads, yet every period read still lists it, so
        // these reads filter by entry day only and not by etat.
        run({u"off:C-today-off"_s});
        f.setNow(QDateTime(QDate(2026, 3, 15), QTime(19, 0)));
        QCOMPARE(column(f.rows(endpoint), u"nomproduit"_s), expected);
    }

    // retourstock.php rows are never read back; they are kept with the day they were sent.
    void defectReturnIsStored()
    {
        // The barcode " 0" has a leading space that must be stored as sent.
        f.write(u"retourstock.php"_s, {{u"nomproduit"_s, u"Câble"_s},
                                       {u"codebar"_s, u" 0"_s},
                                       {u"prixg"_s, u"300"_s},
                                       {u"nomfornuseur"_s, u"Sarl"_s}});
        // No endpoint reads these rows, so the test checks the table directly. The date column is
        // the fixture day, since no date is posted, and exactly one row may exist.
        QSqlQuery q = f.db().exec(u"SELECT `nomproduit`, `codebar`, `prixg`, `nomfornuseur`, "
                                  "`date` FROM `defect_returns`"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Câble"_s);
        QCOMPARE(q.value(1).toString(), u" 0"_s);
        QCOMPARE(q.value(2).toString(), u"300"_s);
        QCOMPARE(q.value(3).toString(), u"Sarl"_s);
        QCOMPARE(q.value(4).toString(), u"2026-03-15"_s);
        QVERIFY(!q.next());
    }
};

// Runs the Lots tests without a GUI application object.
QTEST_GUILESS_MAIN(Lots)
#include "tst_lots.moc"
