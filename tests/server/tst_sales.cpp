// Sale lines: advente.php and the reads and edits of the sales history.
#include "row_sql.h"
#include "server_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

// Checks the sale-line endpoints against a live server from ServerFixture. advente.php records a
// line; venteh.php, vent.php, mois.php, year.php and getvente.php list lines; other endpoints
// edit, mark, turn off or delete them. counterLine builds the body a counter posts, and storeLine
// and storeLot insert rows straight into the sale_lines and stock_lots tables when a test needs
// exact stored values. Tests move the server clock with setNow before writing so that each line
// gets the date wanted, then read a list back and compare columns. kSaleKeys names the columns
// that postThenRead requires as strings in every listed row.
const QStringList kSaleKeys{u"idd"_s,        u"id"_s,        u"codebar"_s,   u"nomproduit"_s,
                            u"qt"_s,         u"prixt"_s,     u"prixg"_s,     u"prixg2"_s,
                            u"prixbene"_s,   u"prixbene2"_s, u"retour"_s,    u"cridi"_s,
                            u"verssement"_s, u"timeid"_s,    u"date"_s,      u"mois"_s,
                            u"yearr"_s,      u"user"_s,      u"numbon"_s,    u"unm"_s,
                            u"etat"_s,       u"taille"_s,    u"telephone"_s, u"numfornuseur"_s};

// The body the counters send, in their key order.
Pairs counterLine(const QString& name, const Pairs& changes = {})
{
    // Sends lot id 3, priixbini and priixbini2 as the two profits, and unm 123456. Later tests
    // rely on the values left untouched here: prixt 150, qt 2, prixg2 104.5 and priixbini2 45.5.
    const Pairs p{{u"id"_s, u"3"_s},
                  {u"nomproduit"_s, name},
                  {u"prixg"_s, u"100"_s},
                  {u"prixt"_s, u"150"_s},
                  {u"priixbini"_s, u"50"_s},
                  {u"priixbini2"_s, u"45.5"_s},
                  {u"codebar"_s, u"6130000000017"_s},
                  {u"time"_s, u"Sun, Mar 15, 2026"_s},
                  {u"unm"_s, u"123456"_s},
                  {u"user"_s, u"Amine"_s},
                  {u"taille"_s, u"null"_s},
                  {u"numbon"_s, u"4410"_s},
                  {u"verssement"_s, u"0"_s},
                  {u"cridi"_s, u"0"_s},
                  {u"retour"_s, u"0"_s},
                  {u"qt"_s, u"2"_s},
                  {u"nom"_s, u"client"_s},
                  {u"telephone"_s, u"0550000000"_s},
                  {u"prixg2"_s, u"104.5"_s}};
    // Each key named in changes takes its new value, as the repair delivery row shows for id,
    // prixt, numbon and unm.
    return withChanges(p, changes);
}

// A sale line as stored, with its own key and the texts given; every other column a plain value.
void storeLine(const shop::server::Database& db, const QString& idd, const QString& codebar,
               const QString& id, const QString& name)
{
    // Goes straight to the table without advente.php, so timeid, date, mois and yearr are fixed
    // here. They match what postThenRead expects the server to stamp from its clock, which is why
    // vent.php, mois.php and year.php all list these lines.
    shop::server::insertRow(db, u"sale_lines"_s,
                            {{u"idd"_s, idd},
                             {u"id"_s, id},
                             {u"nomproduit"_s, name},
                             {u"prixg"_s, u"100"_s},
                             {u"prixt"_s, u"150"_s},
                             {u"prixbene"_s, u"50"_s},
                             {u"prixbene2"_s, u"0"_s},
                             {u"prixg2"_s, u"0"_s},
                             {u"codebar"_s, codebar},
                             {u"time"_s, u"t"_s},
                             {u"unm"_s, u"0"_s},
                             {u"user"_s, u"أمين"_s},
                             {u"taille"_s, u""_s},
                             {u"numbon"_s, u"7"_s},
                             {u"verssement"_s, u"0"_s},
                             {u"cridi"_s, u"0"_s},
                             {u"retour"_s, u"0"_s},
                             {u"qt"_s, u"1"_s},
                             {u"nom"_s, u""_s},
                             {u"telephone"_s, u""_s},
                             {u"timeid"_s, u"2026-03-15 10:20:30"_s},
                             {u"date"_s, u"2026-03-15"_s},
                             {u"mois"_s, u"2026-03"_s},
                             {u"yearr"_s, u"2026"_s},
                             {u"etat"_s, u"treu"_s}});
}

void storeLot(const shop::server::Database& db, const QString& codebar, const QString& id,
              const QString& phone, const QString& etat)
{
    // Stores a lot of the given barcode and id with the supplier phone in numfornuseur. Its etat
    // decides whether it can serve as the barcode's active lot: the list test uses treu for an
    // active lot and false for one that is off.
    shop::server::insertRow(db, u"stock_lots"_s,
                            {{u"id"_s, id},
                             {u"codebar"_s, codebar},
                             {u"nomproduit"_s, u"x"_s},
                             {u"prixg"_s, u"1"_s},
                             {u"prixt"_s, u"2"_s},
                             {u"prixt2"_s, u"2"_s},
                             {u"priixbini"_s, u"1"_s},
                             {u"prixg2"_s, u"1"_s},
                             {u"prixbini2"_s, u"1"_s},
                             {u"qtac"_s, u"5"_s},
                             {u"stock"_s, u"5"_s},
                             {u"exp"_s, u""_s},
                             {u"time"_s, u"t"_s},
                             {u"mois"_s, u"2026-03"_s},
                             {u"anne"_s, u"2026"_s},
                             {u"nomfornuseur"_s, u"S"_s},
                             {u"numfornuseur"_s, phone},
                             {u"etat"_s, etat}});
}

} // namespace

// QTest runs each private slot as a test: initTestCase once, and init and cleanup around every
// test function and around every data row.
class SaleLines : public QObject
{
    Q_OBJECT
    ServerFixture f;

    // Finds the line by product name in the full history and returns the idd the server gave it.
    QString iddOf(const QString& name)
    {
        return rowWhere(f.rows(u"venteh.php"_s), u"nomproduit"_s, name).value(u"idd"_s).toString();
    }

private slots:
    void initTestCase()
    {
        // A non-empty reason from prepareBackend skips every test here.
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    // Each test, and each data row, gets its own server run, so the row counts below see only that
    // test's writes.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void postThenRead_data()
    {
        QTest::addColumn<Pairs>("body");
        QTest::addColumn<QVariantMap>("expected");
        // Nineteen keys as a counter sends them; priixbini and priixbini2 are read back as
        // prixbene and prixbene2.
        QTest::newRow("counter sale, 19 keys, renamed profits")
            << counterLine(u"Lait"_s)
            << QVariantMap{{u"prixbene"_s, u"50"_s},
                           {u"prixbene2"_s, u"45.5"_s},
                           {u"codebar"_s, u"6130000000017"_s},
                           {u"qt"_s, u"2"_s},
                           {u"unm"_s, u"123456"_s},
                           {u"user"_s, u"Amine"_s},
                           {u"telephone"_s, u"0550000000"_s},
                           {u"prixg2"_s, u"104.5"_s},
                           {u"taille"_s, u"null"_s},
                           {u"numbon"_s, u"4410"_s}};
        // No telephone is sent, so the stored one is empty. id, the codebar with its leading space
        // and the numbon with leading zeros are kept as text, not parsed as numbers.
        QTest::newRow("credit payment, 17 keys, texts verbatim")
            << Pairs{{u"id"_s, u"Verrsement"_s},
                     {u"nomproduit"_s, u"Verrsement"_s},
                     {u"prixg"_s, u"0"_s},
                     {u"prixt"_s, u"0"_s},
                     {u"priixbini"_s, u"0"_s},
                     {u"codebar"_s, u" 0"_s},
                     {u"time"_s, u"Sun, Mar 15, 2026"_s},
                     {u"unm"_s, u"2"_s},
                     {u"user"_s, u"0"_s},
                     {u"taille"_s, u"0"_s},
                     {u"numbon"_s, u"0012457545421"_s},
                     {u"verssement"_s, u"300"_s},
                     {u"cridi"_s, u"0"_s},
                     {u"retour"_s, u"0"_s},
                     {u"qt"_s, u"0"_s},
                     {u"prixg2"_s, u"0"_s},
                     {u"priixbini2"_s, u"0"_s}}
            << QVariantMap{{u"id"_s, u"Verrsement"_s},
                           {u"codebar"_s, u" 0"_s},
                           {u"numbon"_s, u"0012457545421"_s},
                           {u"verssement"_s, u"300"_s},
                           {u"telephone"_s, u""_s}};
        // Only six keys are sent: each unsent numeric column reads back as 0 and each unsent text
        // column as an empty string.
        QTest::newRow("settled credit, 6 keys, defaults for the rest")
            << Pairs{{u"id"_s, u"0"_s},        {u"nomproduit"_s, u"Crédit réglé"_s},
                     {u"prixg"_s, u"0"_s},     {u"prixt"_s, u"900"_s},
                     {u"priixbini"_s, u"0"_s}, {u"time"_s, u"Sun, Mar 15, 2026"_s}}
            << QVariantMap{{u"nomproduit"_s, u"Crédit réglé"_s},
                           {u"prixt"_s, u"900"_s},
                           {u"qt"_s, u"0"_s},
                           {u"cridi"_s, u"0"_s},
                           {u"verssement"_s, u"0"_s},
                           {u"retour"_s, u"0"_s},
                           {u"unm"_s, u"0"_s},
                           {u"prixg2"_s, u"0"_s},
                           {u"prixbene2"_s, u"0"_s},
                           {u"codebar"_s, u""_s},
                           {u"numbon"_s, u""_s},
                           {u"user"_s, u""_s},
                           {u"taille"_s, u""_s},
                           {u"telephone"_s, u""_s}};
        // The id slot carries the device name instead of a lot number, and prixt keeps its decimal
        // form.
        QTest::newRow("repair delivery, real prices as sent")
            << counterLine(u"reparation"_s, {{u"id"_s, u"Galaxy A5"_s},
                                             {u"prixt"_s, u"230.0"_s},
                                             {u"numbon"_s, u"0"_s},
                                             {u"unm"_s, u"0"_s}})
            << QVariantMap{
                   {u"id"_s, u"Galaxy A5"_s}, {u"prixt"_s, u"230.0"_s}, {u"numbon"_s, u"0"_s}};
        // Quotes and comment markers in nomproduit and codebar must come back unchanged, and the
        // table must still exist for the read.
        QTest::newRow("SQL in a text is stored as text")
            << counterLine(u"x'); DROP TABLE sale_lines; --"_s, {{u"codebar"_s, u"1' OR '1'='1"_s}})
            << QVariantMap{{u"nomproduit"_s, u"x'); DROP TABLE sale_lines; --"_s},
                           {u"codebar"_s, u"1' OR '1'='1"_s}};
        // Non-ASCII text, escapes and control characters survive the round trip, and user keeps
        // its surrounding spaces.
        QTest::newRow("Arabic, quotes, backslash, control characters")
            << counterLine(u"حليب \"1L\" \\ a\tb\nc\u0001"_s, {{u"user"_s, u"  spaced  "_s}})
            << QVariantMap{{u"nomproduit"_s, u"حليب \"1L\" \\ a\tb\nc\u0001"_s},
                           {u"user"_s, u"  spaced  "_s}};
    }
    void postThenRead()
    {
        QFETCH(Pairs, body);
        QFETCH(QVariantMap, expected);
        f.write(u"advente.php"_s, body);
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        // Every column in kSaleKeys must be present and be a JSON string, numbers included.
        for (const QString& key : kSaleKeys) {
            QVERIFY2(row.value(key).isString(), qPrintable(key));
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(row.value(it.key()).toString(), it.value().toString());
        // Set by the server, on its local clock.
        QVERIFY(row.value(u"idd"_s).toString().toLongLong() > 0);
        // With the fixture's clock as it stands, these are the values for today, and a new line's
        // etat reads treu.
        QCOMPARE(row.value(u"date"_s).toString(), u"2026-03-15"_s);
        QCOMPARE(row.value(u"mois"_s).toString(), u"2026-03"_s);
        QCOMPARE(row.value(u"yearr"_s).toString(), u"2026"_s);
        QCOMPARE(row.value(u"timeid"_s).toString(), u"2026-03-15 10:20:30"_s);
        QCOMPARE(row.value(u"etat"_s).toString(), u"treu"_s);
        // priixbini is only the request name; the value is stored under prixbene.
        QVERIFY(!row.contains(u"priixbini"_s));
    }

    // Lines recorded on several days, read on 2026-03-15.
    void selectingReads_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("expected");
        // Read later on the same day, vent.php keeps only the two lines dated that day, listed in
        // the order they were written.
        QTest::newRow("today") << u"vent.php"_s << QStringList{u"today-early"_s, u"today"_s};
        QTest::newRow("this month")
            << u"mois.php"_s << QStringList{u"march-1"_s, u"today-early"_s, u"today"_s};
        // year.php includes the February and March lines of the current year but not the line
        // written one second before the year began.
        QTest::newRow("this year")
            << u"year.php"_s << QStringList{u"march-1"_s, u"feb"_s, u"today-early"_s, u"today"_s};
        const QStringList all{u"last-year"_s,   u"march-1"_s, u"feb"_s,
                              u"today-early"_s, u"today"_s,   u"last-year-same-day"_s};
        QTest::newRow("every line, in recording order") << u"venteh.php"_s << all;
        // Both list all six lines in the order they were written, not by date: last-year-same-day
        // comes last although its date is the earliest.
        QTest::newRow("client purchase slips") << u"getvente.php"_s << all;
    }
    void selectingReads()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, expected);
        const QList<QPair<QString, QDateTime>> lines{
            {u"last-year"_s, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
            {u"march-1"_s, QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0))},
            {u"feb"_s, QDateTime(QDate(2026, 2, 28), QTime(12, 0))},
            {u"today-early"_s, QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1))},
            {u"today"_s, QDateTime(QDate(2026, 3, 15), QTime(9, 0))},
            {u"last-year-same-day"_s, QDateTime(QDate(2025, 3, 15), QTime(9, 0))},
        };
        // Each line is written with the clock set to its own moment, so the server stamps it with
        // that date.
        for (const auto& [name, when] : lines) {
            f.setNow(when);
            f.write(u"advente.php"_s, counterLine(name));
        }
        // The lists are read at a later hour of the same day as today and today-early.
        f.setNow(QDateTime(QDate(2026, 3, 15), QTime(18, 0)));
        QCOMPARE(column(f.rows(endpoint), u"nomproduit"_s), expected);
    }

    // retour.php: `nom` names a line by `idd`, or else today's line with that `unm`.
    // Each line: name, unm, retour, days before today it was recorded.
    void markReturned_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("nom"); // "@name" stands for that line's idd
        QTest::addColumn<QStringList>("returned");
        QTest::newRow("by idd") << QStringList{u"a 11 0 0"_s, u"b 22 0 0"_s} << u"@b"_s
                                << QStringList{u"b"_s};
        // No idd equals 987654, so the server falls back to today's line with that unm.
        QTest::newRow("by unm when no idd matches")
            << QStringList{u"a 987654 0 0"_s, u"b 22 0 0"_s} << u"987654"_s << QStringList{u"a"_s};
        // The line is one day old, so the unm lookup, which only looks at today's lines, finds
        // nothing.
        QTest::newRow("unm of an older day is not matched")
            << QStringList{u"a 987654 0 1"_s} << u"987654"_s << QStringList{};
        // A line recorded today with unm 0 is still not picked when nom is 0.
        QTest::newRow("unm 0 never picks a manual line")
            << QStringList{u"a 0 0 0"_s} << u"0"_s << QStringList{};
    }
    void markReturned()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, nom);
        QFETCH(QStringList, returned);
        // Taken before any setNow so the loop can step back from it and the clock can be put back
        // on it afterwards.
        const QDateTime today = f.now();
        for (const QString& line : lines) {
            const QStringList p = line.split(u' ');
            // p[3] is the number of days back: 0 keeps today, and 1 writes the line on the day
            // before.
            f.setNow(today.addDays(-p[3].toInt()));
            f.write(u"advente.php"_s, counterLine(p[0], {{u"unm"_s, p[1]}, {u"retour"_s, p[2]}}));
        }
        f.setNow(today);
        // "@b" becomes the idd of line b, which is known only after the line has been written.
        if (nom.startsWith(u'@'))
            nom = iddOf(nom.mid(1));
        // A line it cannot name is refused (see tst_guards): nothing is marked.
        f.post(u"/torvane/retour.php"_s, {{u"nom"_s, nom}});
        // A line counts as returned once its retour is no longer 0.
        QStringList marked;
        for (const QJsonValue& r : f.rows(u"venteh.php"_s))
            if (r[u"retour"_s].toString() != u"0"_s)
                marked << r[u"nomproduit"_s].toString();
        QCOMPARE(marked, returned);
        // The mark is the line's own price.
        for (const QJsonValue& r : f.rows(u"venteh.php"_s))
            if (r[u"retour"_s].toString() != u"0"_s)
                QCOMPARE(r[u"retour"_s].toString(), r[u"prixt"_s].toString());
    }

    void historyEditSetsOnlyWhatWasSent()
    {
        f.write(u"advente.php"_s, counterLine(u"a"_s));
        f.write(u"advente.php"_s, counterLine(u"b"_s));
        // Line a is chosen by its idd. priixbini lands in prixbene and stock lands in qt, and an
        // empty prixg is stored as empty text.
        f.write(u"vente.php"_s, {{u"id"_s, iddOf(u"a"_s)},
                                 {u"prixg"_s, u""_s},
                                 {u"prixt"_s, u"180"_s},
                                 {u"priixbini"_s, u"80.0"_s},
                                 {u"stock"_s, u"5"_s},
                                 {u"retour"_s, u"180"_s}});
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        const QJsonObject a = rowWhere(rows, u"nomproduit"_s, u"a"_s);
        QCOMPARE(a[u"prixg"_s].toString(), u""_s);
        QCOMPARE(a[u"prixt"_s].toString(), u"180"_s);
        QCOMPARE(a[u"prixbene"_s].toString(), u"80.0"_s);
        QCOMPARE(a[u"qt"_s].toString(), u"5"_s);
        QCOMPARE(a[u"retour"_s].toString(), u"180"_s);
        // prixg2 and prixbene2 were not sent, so they keep counterLine's 104.5 and 45.5.
        QCOMPARE(a[u"prixg2"_s].toString(), u"104.5"_s);
        QCOMPARE(a[u"prixbene2"_s].toString(), u"45.5"_s);
        // Line b was not named and keeps prixt 150 and qt 2.
        const QJsonObject b = rowWhere(rows, u"nomproduit"_s, u"b"_s);
        QCOMPARE(b[u"prixt"_s].toString(), u"150"_s);
        QCOMPARE(b[u"qt"_s].toString(), u"2"_s);
    }

    void redateStoresTextsVerbatim()
    {
        f.write(u"advente.php"_s, counterLine(u"a"_s));
        // yearr, mois and date are stored exactly as sent, even a thirteenth month and an empty
        // date.
        f.write(u"edit_time_vente.php"_s, {{u"id"_s, iddOf(u"a"_s)},
                                           {u"yearr"_s, u"2019"_s},
                                           {u"mois"_s, u"2026-13"_s},
                                           {u"date"_s, u""_s}});
        const QJsonObject a = f.rows(u"venteh.php"_s).first().toObject();
        QCOMPARE(a[u"yearr"_s].toString(), u"2019"_s);
        QCOMPARE(a[u"mois"_s].toString(), u"2026-13"_s);
        QCOMPARE(a[u"date"_s].toString(), u""_s);
        // The line's year is no longer the current one, so year.php lists nothing.
        QCOMPARE(f.rows(u"year.php"_s).size(), 0);
    }

    // edit_vente.php names the lot by `id` and `codebar` together.
    void lotEditReachesItsOwnLines()
    {
        f.write(u"advente.php"_s,
                counterLine(u"mine"_s, {{u"id"_s, u"7"_s}, {u"codebar"_s, u"A"_s}}));
        f.write(u"advente.php"_s,
                counterLine(u"other-barcode"_s, {{u"id"_s, u"7"_s}, {u"codebar"_s, u"B"_s}}));
        f.write(u"advente.php"_s,
                counterLine(u"other-lot"_s, {{u"id"_s, u"8"_s}, {u"codebar"_s, u"A"_s}}));
        // Only the line with both id 7 and codebar A is edited; the same id with barcode B and the
        // same barcode with id 8 stay as they were. prixbini2 is stored as prixbene2.
        f.write(u"edit_vente.php"_s, {{u"codebar"_s, u"A"_s},
                                      {u"nomproduit"_s, u"renamed"_s},
                                      {u"id"_s, u"7"_s},
                                      {u"prixg"_s, u"90"_s},
                                      {u"prixt"_s, u"140"_s},
                                      {u"priixbini"_s, u"50.0"_s},
                                      {u"prixg2"_s, u"95.0"_s},
                                      {u"prixbini2"_s, u"45.0"_s}});
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        // The edit keeps the recording order, so the renamed line stays first.
        QCOMPARE(column(rows, u"nomproduit"_s),
                 (QStringList{u"renamed"_s, u"other-barcode"_s, u"other-lot"_s}));
        const QJsonObject r = rows.first().toObject();
        QCOMPARE(r[u"prixg"_s].toString(), u"90"_s);
        QCOMPARE(r[u"prixt"_s].toString(), u"140"_s);
        QCOMPARE(r[u"prixbene"_s].toString(), u"50.0"_s);
        QCOMPARE(r[u"prixg2"_s].toString(), u"95.0"_s);
        QCOMPARE(r[u"prixbene2"_s].toString(), u"45.0"_s);
    }

    // A lot edit renames and reprices the lot's lines; the record of a return keeps what it
    // recorded, and a sold line marked returned gets the new price as its return price.
    void lotEditKeepsReturnsReturns()
    {
        // Two sold lines and one return record, all of lot 7 with barcode A.
        const Pairs lot{{u"id"_s, u"7"_s}, {u"codebar"_s, u"A"_s}};
        f.write(u"advente.php"_s, counterLine(u"Creme"_s, lot));
        f.write(u"advente.php"_s, counterLine(u"Creme"_s, lot));
        Pairs returnLine = counterLine(u"Creme(R)"_s, lot);
        // Only numbon and retour change, to A and 150; every other pair stays as counterLine built
        // it.
        for (auto& [key, value] : returnLine) {
            if (key == u"numbon"_s)
                value = u"A"_s;
            if (key == u"retour"_s)
                value = u"150"_s;
        }
        f.write(u"advente.php"_s, returnLine);
        // The first listed line is the first sold Creme, and retour.php marks it returned at its
        // prixt, 150.
        const QString soldIdd = f.rows(u"venteh.php"_s).first().toObject()[u"idd"_s].toString();
        f.write(u"retour.php"_s, {{u"nom"_s, soldIdd}});
        // The lot edit renames the lines and raises prixt to 200.
        f.write(u"edit_vente.php"_s, {{u"codebar"_s, u"A"_s},
                                      {u"nomproduit"_s, u"Creme Nivea"_s},
                                      {u"id"_s, u"7"_s},
                                      {u"prixg"_s, u"90"_s},
                                      {u"prixt"_s, u"200"_s},
                                      {u"priixbini"_s, u"110.0"_s},
                                      {u"prixg2"_s, u"95.0"_s},
                                      {u"prixbini2"_s, u"105.0"_s}});
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        QCOMPARE(column(rows, u"nomproduit"_s),
                 (QStringList{u"Creme Nivea"_s, u"Creme Nivea"_s, u"Creme(R)"_s}));
        // Worked through: the returned sold line's retour follows the new price to 200 and the
        // unreturned one stays 0. The return record keeps the name Creme(R), prixt 150 and retour
        // 150.
        QCOMPARE(column(rows, u"retour"_s), (QStringList{u"200"_s, u"0"_s, u"150"_s}));
        QCOMPARE(column(rows, u"prixt"_s), (QStringList{u"200"_s, u"200"_s, u"150"_s}));
    }

    // Writes that select lines by a text: exact text only (" A" and "A " are other barcodes).
    void selectByText_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Pairs>("body");
        QTest::addColumn<QStringList>("left");      // lines still listed, in order
        QTest::addColumn<QStringList>("turnedOff"); // lines with etat "false"
        // All four lines stay listed unless the endpoint deletes them. a has barcode A, a-space
        // has A with a trailing space, and b has B. bon-zeros has numbon 004410, while the others
        // keep 4410.
        const QStringList all{u"a"_s, u"a-space"_s, u"b"_s, u"bon-zeros"_s};
        // modvente.php takes the barcode in id, and only a, not a-space, gets etat false.
        QTest::newRow("modvente turns off the lines of one barcode")
            << u"modvente.php"_s << Pairs{{u"id"_s, u"A"_s}, {u"etat"_s, u"false"_s}} << all
            << QStringList{u"a"_s};
        QTest::newRow("supproduit empties the sales of one barcode")
            << u"supproduit.php"_s << Pairs{{u"nom"_s, u"A"_s}}
            << QStringList{u"a-space"_s, u"b"_s, u"bon-zeros"_s} << QStringList{};
        // Matches the three lines whose numbon is exactly 4410; 004410 is not read as the same
        // number.
        QTest::newRow("supprimer_facture deletes every line of the bon")
            << u"supprimer_facture.php"_s << Pairs{{u"numbon"_s, u"4410"_s}}
            << QStringList{u"bon-zeros"_s} << QStringList{};
        QTest::newRow("a bon with leading zeros is another bon")
            << u"supprimer_facture.php"_s << Pairs{{u"numbon"_s, u"004410"_s}}
            << QStringList{u"a"_s, u"a-space"_s, u"b"_s} << QStringList{};
    }
    void selectByText()
    {
        QFETCH(QString, endpoint);
        QFETCH(Pairs, body);
        QFETCH(QStringList, left);
        QFETCH(QStringList, turnedOff);
        f.write(u"advente.php"_s, counterLine(u"a"_s, {{u"codebar"_s, u"A"_s}}));
        f.write(u"advente.php"_s, counterLine(u"a-space"_s, {{u"codebar"_s, u"A "_s}}));
        f.write(u"advente.php"_s, counterLine(u"b"_s, {{u"codebar"_s, u"B"_s}}));
        f.write(u"advente.php"_s,
                counterLine(u"bon-zeros"_s, {{u"codebar"_s, u"C"_s}, {u"numbon"_s, u"004410"_s}}));
        // The endpoint is called after all four lines are stored, and left and turnedOff are then
        // checked in listing order.
        f.write(endpoint, body);
        const QJsonArray rows = f.rows(u"venteh.php"_s);
        QCOMPARE(column(rows, u"nomproduit"_s), left);
        QStringList off;
        for (const QJsonValue& r : rows)
            if (r[u"etat"_s].toString() == u"false"_s)
                off << r[u"nomproduit"_s].toString();
        QCOMPARE(off, turnedOff);
    }

    void deleteOneLine()
    {
        f.write(u"advente.php"_s, counterLine(u"a"_s));
        f.write(u"advente.php"_s, counterLine(u"b"_s));
        // supvente.php takes the line's idd in nom.
        f.write(u"supvente.php"_s, {{u"nom"_s, iddOf(u"a"_s)}});
        QCOMPARE(column(f.rows(u"venteh.php"_s), u"nomproduit"_s), QStringList{u"b"_s});
    }

    void concurrentPostsOfOneSaleAllLand()
    {
        QList<Pairs> posts;
        QStringList names;
        // Twenty lines of one numbon are posted at once. The server may store them in any order,
        // so both name lists are sorted before they are compared.
        for (int i = 0; i < 20; ++i) {
            names << u"line-%1"_s.arg(i);
            posts << counterLine(names.last(), {{u"numbon"_s, u"777"_s}});
        }
        for (const ServerFixture::Reply& r : f.postAll(u"/torvane/advente.php"_s, posts))
            QCOMPARE(r.status, 200);
        QStringList stored = column(f.rows(u"venteh.php"_s), u"nomproduit"_s);
        stored.sort();
        names.sort();
        QCOMPARE(stored, names);
    }

    // The lists of sale lines keep their exact bytes: texts that need escaping, Arabic and
    // four-byte characters, escapes on either side of eight-byte runs, and the supplier phone
    // of each line found by its lot, its barcode's active lot, or not at all, with barcodes and
    // lot ids outside ASCII too.
    void saleListsKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("endpoint");
        // The same six stored lines are read from four lists, and each list must include them all;
        // this relies on storeLine's dates being the server's today.
        for (const QString& e : {u"venteh.php"_s, u"year.php"_s, u"mois.php"_s, u"vent.php"_s})
            QTest::newRow(qPrintable(e)) << e;
    }
    void saleListsKeepTheirBytes()
    {
        QFETCH(QString, endpoint);
        // Lots 1 and 2 share barcode 613A: lot 1 is off and lot 2 has etat treu. The phones hold a
        // quote, a backslash, a tab and non-ASCII text.
        storeLot(f.db(), u"613A"_s, u"1"_s, u"05\"51\\"_s, u"false"_s);
        storeLot(f.db(), u"613A"_s, u"2"_s, u"٠٦٦٢ هاتف"_s, u"treu"_s);
        storeLot(f.db(), u"زيت"_s, u"٣"_s, u"0770\t"_s, u"treu"_s);
        storeLot(f.db(), u"B\u0001"_s, u"9"_s, u""_s, u"false"_s);
        storeLine(f.db(), u"10"_s, u"613A"_s, u"1"_s, u"Huile \"Extra\" \\ 5L"_s);
        storeLine(f.db(), u"11"_s, u"613A"_s, u"7"_s, u"زيت الزيتون 😀"_s);
        storeLine(f.db(), u"12"_s, u"زيت"_s, u"٣"_s, u"a\nb\tc\rd\be\ff\u0001g\u001fh\u007fi"_s);
        storeLine(f.db(), u"13"_s, u"زيت"_s, u"4"_s, u""_s);
        storeLine(f.db(), u"14"_s, u"NOPE"_s, u"1"_s, u"0123456\"89abcdef\\ghijklmnopqrstuvwxyz"_s);
        storeLine(f.db(), u"15"_s, u"B\u0001"_s, u"9"_s, u"abcdefgh12345678"_s);
        // As the server has always written them, with what each line names after `nom`.
        QByteArray expected =
            "[{\"idd\":\"10\",\"id\":\"1\",\"codebar\":\"613A\",\"nomproduit\":\"Huile \\\"Extra"
            "\\\" \\\\ 5L\",\"qt\":\"1\",\"prixt\":\"150\",\"prixg\":\"100\",\"prixg2\":\"0\",\"p"
            "rixbene\":\"50\",\"prixbene2\":\"0\",\"retour\":\"0\",\"cridi\":\"0\",\"verssement\""
            ":\"0\",\"timeid\":\"2026-03-15 10:20:30\",\"date\":\"2026-03-15\",\"mois\":\"2026-03"
            "\",\"yearr\":\"2026\",\"user\":\"أمين\",\"numbon\":\"7\",\"unm\":\"0\",\"etat\":\"tr"
            "eu\",\"taille\":\"\",\"telephone\":\"\",\"time\":\"t\",\"nom\":\"\",\"numfornuseur\""
            ":\"05\\\"51\\\\\"},{\"idd\":\"11\",\"id\":\"7\",\"codebar\":\"613A\",\"nomproduit\":"
            "\"زيت الزيتون 😀\",\"qt\":\"1\",\"prixt\":\"150\",\"prixg\":\"100\",\"prixg2\":\"0\","
            "\"prixbene\":\"50\",\"prixbene2\":\"0\",\"retour\":\"0\",\"cridi\":\"0\",\"verssemen"
            "t\":\"0\",\"timeid\":\"2026-03-15 10:20:30\",\"date\":\"2026-03-15\",\"mois\":\"2026"
            "-03\",\"yearr\":\"2026\",\"user\":\"أمين\",\"numbon\":\"7\",\"unm\":\"0\",\"etat\":"
            "\"treu\",\"taille\":\"\",\"telephone\":\"\",\"time\":\"t\",\"nom\":\"\",\"numfornuse"
            "ur\":\"٠٦٦٢ هاتف\"},{\"idd\":\"12\",\"id\":\"٣\",\"codebar\":\"زيت\",\"nomproduit\":"
            "\"a\\nb\\tc\\rd\\be\\ff\\u0001g\\u001fh\177i\",\"qt\":\"1\",\"prixt\":\"150\",\"prix"
            "g\":\"100\",\"prixg2\":\"0\",\"prixbene\":\"50\",\"prixbene2\":\"0\",\"retour\":\"0"
            "\",\"cridi\":\"0\",\"verssement\":\"0\",\"timeid\":\"2026-03-15 10:20:30\",\"date\":"
            "\"2026-03-15\",\"mois\":\"2026-03\",\"yearr\":\"2026\",\"user\":\"أمين\",\"numbon\":"
            "\"7\",\"unm\":\"0\",\"etat\":\"treu\",\"taille\":\"\",\"telephone\":\"\",\"time\":\""
            "t\",\"nom\":\"\",\"numfornuseur\":\"0770\\t\"},{\"idd\":\"13\",\"id\":\"4\",\"codeba"
            "r\":\"زيت\",\"nomproduit\":\"\",\"qt\":\"1\",\"prixt\":\"150\",\"prixg\":\"100\",\"p"
            "rixg2\":\"0\",\"prixbene\":\"50\",\"prixbene2\":\"0\",\"retour\":\"0\",\"cridi\":\"0"
            "\",\"verssement\":\"0\",\"timeid\":\"2026-03-15 10:20:30\",\"date\":\"2026-03-15\","
            "\"mois\":\"2026-03\",\"yearr\":\"2026\",\"user\":\"أمين\",\"numbon\":\"7\",\"unm\":"
            "\"0\",\"etat\":\"treu\",\"taille\":\"\",\"telephone\":\"\",\"time\":\"t\",\"nom\":\""
            "\",\"numfornuseur\":\"0770\\t\"},{\"idd\":\"14\",\"id\":\"1\",\"codebar\":\"NOPE\","
            "\"nomproduit\":\"0123456\\\"89abcdef\\\\ghijklmnopqrstuvwxyz\",\"qt\":\"1\",\"prixt"
            "\":\"150\",\"prixg\":\"100\",\"prixg2\":\"0\",\"prixbene\":\"50\",\"prixbene2\":\"0"
            "\",\"retour\":\"0\",\"cridi\":\"0\",\"verssement\":\"0\",\"timeid\":\"2026-03-15 10:"
            "20:30\",\"date\":\"2026-03-15\",\"mois\":\"2026-03\",\"yearr\":\"2026\",\"user\":\"أ"
            "مين\",\"numbon\":\"7\",\"unm\":\"0\",\"etat\":\"treu\",\"taille\":\"\",\"telephone\""
            ":\"\",\"time\":\"t\",\"nom\":\"\",\"numfornuseur\":\"\"},{\"idd\":\"15\",\"id\":\"9"
            "\",\"codebar\":\"B\\u0001\",\"nomproduit\":\"abcdefgh12345678\",\"qt\":\"1\",\"prixt"
            "\":\"150\",\"prixg\":\"100\",\"prixg2\":\"0\",\"prixbene\":\"50\",\"prixbene2\":\"0"
            "\",\"retour\":\"0\",\"cridi\":\"0\",\"verssement\":\"0\",\"timeid\":\"2026-03-15 10:"
            "20:30\",\"date\":\"2026-03-15\",\"mois\":\"2026-03\",\"yearr\":\"2026\",\"user\":\"أ"
            "مين\",\"numbon\":\"7\",\"unm\":\"0\",\"etat\":\"treu\",\"taille\":\"\",\"telephone\""
            ":\"\",\"time\":\"t\",\"nom\":\"\",\"numfornuseur\":\"\"}]";
        // Every row also carries empty rendu and credit fields between nom and numfornuseur, and
        // this replace adds them to each of the six objects.
        expected.replace("\"nom\":\"\",\"numfornuseur\"",
                         "\"nom\":\"\",\"rendu\":\"\",\"credit\":\"\",\"numfornuseur\"");
        // The body is compared as raw bytes. Key order, the choice of escapes and which characters
        // stay unescaped all matter, not just the parsed values.
        const ServerFixture::Reply reply = f.get(u"/torvane/"_s + endpoint);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, expected);
        QCOMPARE(f.get(u"/torvane/"_s + endpoint).body, expected); // kept or rebuilt alike
    }

    // Every line carries its lot's supplier phone: the lot with its `id` and `codebar`, else
    // its barcode's active lot, else "".
    void supplierPhoneOfEachLine()
    {
        // Lot fields shared by both addclass calls; each call adds its own id, barcode and
        // supplier phone.
        const Pairs lot{
            {u"nomproduit"_s, u"x"_s}, {u"prixg"_s, u"1"_s},  {u"prixt"_s, u"2"_s},
            {u"priixbini"_s, u"1"_s},  {u"stock"_s, u"5"_s},  {u"time"_s, u"t"_s},
            {u"exp"_s, u""_s},         {u"prixt2"_s, u"2"_s}, {u"fornuseur"_s, u"S"_s},
            {u"prixg2"_s, u"1"_s},     {u"qtac"_s, u"5"_s},   {u"priixbini2"_s, u"1.0"_s}};
        f.write(
            u"addclass.php"_s,
            lot + Pairs{{u"id"_s, u"1"_s}, {u"codebar"_s, u"A"_s}, {u"numfornuseur"_s, u"0551"_s}});
        // Turns off barcode A's lots while lot 1 is the only one, so lot 2, added next, stays
        // active.
        f.write(u"modetat.php"_s, {{u"id"_s, u"A"_s}, {u"etat"_s, u"false"_s}});
        f.write(
            u"addclass.php"_s,
            lot + Pairs{{u"id"_s, u"2"_s}, {u"codebar"_s, u"A"_s}, {u"numfornuseur"_s, u"0662"_s}});
        // old-lot names lot 1 itself and gets 0551 even though that lot is off. unknown-lot names
        // lot 9, which was never added, and falls back to lot 2's 0662. no-lot has barcode Z,
        // which has no lot at all, and gets an empty phone.
        f.write(u"advente.php"_s,
                counterLine(u"old-lot"_s, {{u"id"_s, u"1"_s}, {u"codebar"_s, u"A"_s}}));
        f.write(u"advente.php"_s,
                counterLine(u"unknown-lot"_s, {{u"id"_s, u"9"_s}, {u"codebar"_s, u"A"_s}}));
        f.write(u"advente.php"_s,
                counterLine(u"no-lot"_s, {{u"id"_s, u"1"_s}, {u"codebar"_s, u"Z"_s}}));
        QCOMPARE(column(f.rows(u"venteh.php"_s), u"numfornuseur"_s),
                 (QStringList{u"0551"_s, u"0662"_s, u""_s}));
    }
};

// Runs the test class without a GUI application, and the moc include supplies the meta-object code
// for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(SaleLines)
#include "tst_sales.moc"
