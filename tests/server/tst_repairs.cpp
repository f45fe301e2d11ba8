// Repairs: rip.php rows of an order, modrip.php marks repaired, repartion.php reads.
#include "server_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

// Checks the repair endpoints against a live server started by ServerFixture. rip.php stores one
// row per repaired item, repartion.php lists the stored rows, and modrip.php sets the etat of one
// row chosen by its id. part builds a rip.php body for one item, with numbon defaulting to 880 so
// that several parts can share an order. init starts the server before every test and cleanup
// stops it after, and each test counts rows on the assumption that only its own writes are listed.
Pairs part(const QString& name, const QString& total, const QString& numbon = u"880"_s)
{
    return {{u"nom"_s, u"Yacine"_s},
            {u"nomproduit"_s, name},
            {u"prixg"_s, u"1200"_s},
            {u"prixt"_s, u"2300.0"_s},
            {u"priixbini"_s, u"1100.0"_s},
            {u"numbon"_s, numbon},
            {u"date_retour"_s, u"2026-03-20"_s},
            {u"telephone"_s, u"Yacine"_s},
            {u"problem"_s, u"écran cassé"_s},
            {u"total"_s, total}};
}

} // namespace

class Repairs : public QObject
{
    Q_OBJECT
    ServerFixture f;

private slots:
    void initTestCase()
    {
        // An empty reason means the backend is ready; any other text skips every test in the
        // class, with that text as the message.
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void repairRowReadsBack()
    {
        f.write(u"rip.php"_s, part(u"Galaxy A5"_s, u"0"_s));
        const QJsonArray rows = f.rows(u"repartion.php"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        // Fifteen columns: the fourteen compared below plus the server's id, and every value is a
        // string, numbers included.
        QCOMPARE(row.size(), 15);
        for (auto it = row.begin(); it != row.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        // The sent priixbini comes back as prixbene and telephone is also listed as phone, while
        // cridii, date and etat are filled by the server, with etat starting as Nom.
        const QVariantMap expected{{u"nom"_s, u"Yacine"_s},
                                   {u"phone"_s, u"Yacine"_s},
                                   {u"telephone"_s, u"Yacine"_s},
                                   {u"nomproduit"_s, u"Galaxy A5"_s},
                                   {u"prixg"_s, u"1200"_s},
                                   {u"prixt"_s, u"2300.0"_s},
                                   {u"prixbene"_s, u"1100.0"_s},
                                   {u"cridii"_s, u"0"_s},
                                   {u"date"_s, u"2026-03-15"_s},
                                   {u"date_retour"_s, u"2026-03-20"_s},
                                   {u"problem"_s, u"écran cassé"_s},
                                   {u"etat"_s, u"Nom"_s},
                                   {u"total"_s, u"0"_s},
                                   {u"numbon"_s, u"880"_s}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(row[it.key()].toString(), it.value().toString());
        QVERIFY(row[u"id"_s].toString().toLongLong() > 0);
    }

    void orderPostedAtOnceAllLands()
    {
        QList<Pairs> posts;
        for (int i = 0; i < 6; ++i)
            posts << part(u"part-%1"_s.arg(i), u"0"_s);
        // Six parts carry total 0 and the last carries the order's 5000, and all seven are posted
        // at once through postAll.
        posts << part(u"order"_s, u"5000"_s);
        for (const ServerFixture::Reply& r : f.postAll(u"/torvane/rip.php"_s, posts))
            QCOMPARE(r.status, 200);
        const QJsonArray rows = f.rows(u"repartion.php"_s);
        QCOMPARE(rows.size(), 7);
        QCOMPARE(column(rows, u"numbon"_s), QStringList(7, u"880"_s));
        QCOMPARE(column(rows, u"total"_s).count(u"5000"_s), 1);
    }

    void markRepairedChangesOneRow()
    {
        f.write(u"rip.php"_s, part(u"a"_s, u"0"_s));
        f.write(u"rip.php"_s, part(u"b"_s, u"0"_s));
        // at(1) is the second row listed, part b, so the first row shows whether the edit reached
        // more than one row.
        const QString id = f.rows(u"repartion.php"_s).at(1)[u"id"_s].toString();
        f.write(u"modrip.php"_s, {{u"etat"_s, u"oui"_s}, {u"phone"_s, u"Yacine"_s}, {u"id"_s, id}});
        QCOMPARE(column(f.rows(u"repartion.php"_s), u"etat"_s), (QStringList{u"Nom"_s, u"oui"_s}));
    }
};

QTEST_GUILESS_MAIN(Repairs)
#include "tst_repairs.moc"
