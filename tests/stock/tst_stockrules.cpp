/*
 * Unit tests for the pure stock rules, run against hand-built server rows with no screen or server
 * involved. They cover exact barcode search over lots and sale lines, date filtering with its
 * stock value, a lot's sold and remaining figures, the running average of an edited barcode and
 * the form fields built from it, the checks on a lot edit, and which lots a switch turns off. The
 * two helpers fill every field these rules read, so each test sets only the values that matter to
 * it.
 */
#include "stock/stockrules.h"

#include <QTest>

using namespace shop;
using namespace shop::stockrules;
using namespace Qt::StringLiterals;

namespace {

// A purchase lot row whose id is "L" plus idd, so lot "1" owns lines with id "L1". mois and anne
// are cut from time, so "2024-03-05" gives "2024-03" and "2024". stock is always 10 and prixt
// always 200.
ServerRow lot(const QString& idd, const QString& codebar, const QString& prixg,
              const QString& qtac = u"4"_s, const QString& time = u"2024-03-05"_s,
              const QString& etat = u"false"_s)
{
    return {{u"idd"_s, idd},           {u"id"_s, u"L"_s + idd},   {u"codebar"_s, codebar},
            {u"nomproduit"_s, u"p"_s}, {u"prixg"_s, prixg},       {u"prixt"_s, u"200"_s},
            {u"qtac"_s, qtac},         {u"stock"_s, u"10"_s},     {u"time"_s, time},
            {u"mois"_s, time.left(7)}, {u"anne"_s, time.left(4)}, {u"etat"_s, etat}};
}

// A sale line belonging to the lot whose id matches. Its per-unit money is fixed (prixt 250,
// prixbene 50, prixbene2 40), so each test's totals are just the sold quantity times these values.
ServerRow line(const QString& id, const QString& codebar, const QString& qt,
               const QString& retour = u"0"_s)
{
    return {{u"id"_s, id},
            {u"codebar"_s, codebar},
            {u"qt"_s, qt},
            {u"retour"_s, retour},
            {u"prixt"_s, u"250"_s},
            {u"prixbene"_s, u"50"_s},
            {u"prixbene2"_s, u"40"_s}};
}

} // namespace

// Each private slot runs as one test, and a slot named with _data feeds rows to its namesake
// through QFETCH.
class TestStockRules : public QObject
{
    Q_OBJECT

private slots:
    // A scanner types one character at a time: only the whole code finds the lots.
    void barcodeSearchIsExact()
    {
        // Lots 1 and 3 share barcode 613 with quantities 4 and 6, and lot 2 is a different code.
        const purchase::BarcodeIndex lots({lot(u"1"_s, u"613"_s, u"100"_s, u"4"_s),
                                           lot(u"2"_s, u"99"_s, u"100"_s),
                                           lot(u"3"_s, u"613"_s, u"110"_s, u"6"_s)});
        const purchase::BarcodeIndex lines(
            {line(u"L1"_s, u"613"_s, u"2"_s), line(u"L2"_s, u"99"_s, u"1"_s)});
        // Partial codes match nothing at all, neither lots nor lines, and the sum stays 0.
        for (const QString& prefix : {u"6"_s, u"61"_s}) {
            const Search s = barcodeSearch(lots, lines, prefix);
            QVERIFY(s.lots.isEmpty() && s.lines.isEmpty());
            QCOMPARE(s.quantitySum, 0);
        }
        const Search s = barcodeSearch(lots, lines, u"613"_s);
        QCOMPARE(s.lots.size(), 2);
        // Matches keep their input order, so the second hit is lot 3.
        QCOMPARE(s.lots.at(1).value(u"idd"), u"3"_s);
        QCOMPARE(s.lines.size(), 1);
        // 4 + 6 from the two 613 lots.
        QCOMPARE(s.quantitySum, 10);
        QVERIFY(s.error.isEmpty());
        // An unreadable quantity stops the search there and says so.
        const purchase::BarcodeIndex bad(
            {lot(u"1"_s, u"613"_s, u"100"_s, u"4"_s), lot(u"3"_s, u"613"_s, u"110"_s, u"x"_s)});
        // Lot 1 is counted (sum 4) before lot 3's quantity "x" fails to read, so the partial
        // result is kept and the error names the field.
        const Search stopped = barcodeSearch(bad, lines, u"613"_s);
        QCOMPARE(stopped.lots.size(), 1);
        QCOMPARE(stopped.quantitySum, 4);
        QVERIFY(stopped.error.contains(u"qtac"_s));
    }

    void dateFilter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("idds");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("period");
        // Mode 1 matches the exact day: lots 1 and 3, worth 100×4 + 110×6 = 1060.
        QTest::newRow("day") << 1 << QDate(2024, 3, 5) << QStringList{u"1"_s, u"3"_s} << 1060.0
                             << u"2024-03-05"_s;
        // Mode 2 matches the month, adding lot 2 (200×2) for 1460.
        QTest::newRow("month") << 2 << QDate(2024, 3, 20) << QStringList{u"1"_s, u"2"_s, u"3"_s}
                               << 1460.0 << u"2024-03"_s;
        // Mode 3 matches the year, adding lot 4 (5×1) for 1465. Lot 5 is in 2023 and stays out.
        QTest::newRow("year") << 3 << QDate(2024, 12, 1)
                              << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s} << 1465.0 << u"2024"_s;
        // No lot on the 6th: the value is 0 and there is no period.
        QTest::newRow("none") << 1 << QDate(2024, 3, 6) << QStringList{} << 0.0 << QString();
    }
    void dateFilter()
    {
        QFETCH(int, mode);
        QFETCH(QDate, day);
        QFETCH(QStringList, idds);
        QFETCH(double, value);
        QFETCH(QString, period);
        const QList<ServerRow> lots{lot(u"1"_s, u"a"_s, u"100"_s, u"4"_s, u"2024-03-05"_s),
                                    lot(u"2"_s, u"b"_s, u"200"_s, u"2"_s, u"2024-03-01"_s),
                                    lot(u"3"_s, u"c"_s, u"110"_s, u"6"_s, u"2024-03-05"_s),
                                    lot(u"4"_s, u"a"_s, u"5"_s, u"1"_s, u"2024-07-05"_s),
                                    lot(u"5"_s, u"a"_s, u"5"_s, u"1"_s, u"2023-03-05"_s)};
        const DateFilter f = stockrules::dateFilter(lots, day, DateMode(mode));
        QStringList found;
        for (const ServerRow& r : f.lots)
            found << r.value(u"idd");
        QCOMPARE(found, idds);
        QCOMPARE(f.stockValue, value);
        QCOMPARE(f.period.value_or(QString()), period);
        // The period is present exactly when the row expects a non-empty one.
        QCOMPARE(f.period.has_value(), !period.isEmpty());
    }

    // Returned lines are out, other lots' lines are out; no lines leaves the whole stock.
    void lotFigures()
    {
        const ServerRow a = lot(u"1"_s, u"613"_s, u"100"_s);
        // For lot "L1", the qt 5 line is returned and the qt 3 line belongs to "L2", so sold = 2 +
        // 1 = 3.
        const QList<ServerRow> lines{
            line(u"L1"_s, u"613"_s, u"2"_s), line(u"L1"_s, u"613"_s, u"5"_s, u"1"_s),
            line(u"L2"_s, u"613"_s, u"3"_s), line(u"L1"_s, u"613"_s, u"1"_s, u"0"_s)};
        const Result<LotFigures> f = stockrules::lotFigures(lines, a);
        QVERIFY(f);
        QCOMPARE(f->sold, 3);
        QCOMPARE(f->remaining(), 7);
        // 3 × 250. The profit is 3 × 50 and the average profit 3 × 40.
        QCOMPARE(f->soldTotal, 750.0);
        QCOMPARE(f->profit, 150.0);
        QCOMPARE(f->averageProfit, 120.0);
        // Lot "2" has id "L2", so only the qt 3 line counts, and 10 − 3 leaves 7.
        const Result<LotFigures> b = stockrules::lotFigures(lines, lot(u"2"_s, u"613"_s, u"1"_s));
        QCOMPARE(b->sold, 3);
        QCOMPARE(b->remaining(), 7);
        // With no lines, nothing is sold and the remaining quantity is the lot's whole stock of
        // 10.
        const Result<LotFigures> afterFilter = stockrules::lotFigures({}, a);
        QCOMPARE(afterFilter->sold, 0);
        QCOMPARE(afterFilter->remaining(), 10);
        // An unreadable retour fails the whole computation instead of skipping the line.
        QVERIFY(!stockrules::lotFigures({line(u"L1"_s, u"613"_s, u"2"_s, u"?"_s)}, a));
    }

    void averageOfTheEditedBarcode_data()
    {
        QTest::addColumn<qsizetype>("k");
        QTest::addColumn<QString>("prixg2");
        QTest::addColumn<QString>("prixbini2");
        // With k = 3 the 613 prices 100, 110 and the edited 150 average to 120. With k = 0 only
        // the first lot, at 100, counts.
        QTest::newRow("third") << qsizetype(3) << u"120.0"_s << u"80.0"_s;
        QTest::newRow("first") << qsizetype(0) << u"100.0"_s << u"100.0"_s;
    }
    // 100, 110, then the third edited to 150/200; another product listed between them
    // (after a date filter) does not count.
    void averageOfTheEditedBarcode()
    {
        QFETCH(qsizetype, k);
        QFETCH(QString, prixg2);
        QFETCH(QString, prixbini2);
        const QList<ServerRow> lots{lot(u"1"_s, u"613"_s, u"100"_s), lot(u"9"_s, u"77"_s, u"900"_s),
                                    lot(u"2"_s, u"613"_s, u"110"_s),
                                    lot(u"3"_s, u"613"_s, u"130"_s)};
        // Only the third 613 lot's price changes (to 150). The k = 0 edit keeps 100.
        const LotEdit edit{u"613"_s, lots.at(k).value(u"id"),
                           u"p"_s,   k == 3 ? u"150"_s : u"100"_s,
                           u"200"_s, u"8"_s,
                           u"190"_s, u"4"_s};
        QList<ServerRow> edited = lots;
        edited[k] = editedRow(lots.at(k), edit, 0);
        // The lot with barcode 77 at index 1 is passed over.
        const Result<Average> average = calcule_m(edited, k, u"613"_s);
        QVERIFY(average);
        const FormFields form = modproduitForm(edit, average->value());
        // The field order is part of the rule. Index 7 carries the edit's qtac.
        QCOMPARE(form.size(), 11);
        const QStringList keys{u"codebar"_s, u"id"_s,        u"nomproduit"_s, u"prixg"_s,
                               u"prixt"_s,   u"priixbini"_s, u"stock"_s,      u"qtac"_s,
                               u"prixt2"_s,  u"prixg2"_s,    u"prixbini2"_s};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(form.at(i).first, keys.at(i));
        QCOMPARE(form.at(9).second, prixg2);
        QCOMPARE(form.at(10).second, prixbini2);
        QCOMPARE(form.at(7).second, u"4"_s);
        // The sales form repeats eight of the lot form's values, including its priixbini.
        const FormFields sales = editVenteForm(edit, average->value());
        QCOMPARE(sales, (FormFields{{u"codebar"_s, u"613"_s},
                                    {u"nomproduit"_s, u"p"_s},
                                    {u"id"_s, edit.id},
                                    {u"prixg"_s, edit.prixg},
                                    {u"prixt"_s, u"200"_s},
                                    {u"priixbini"_s, form.at(5).second},
                                    {u"prixg2"_s, prixg2},
                                    {u"prixbini2"_s, prixbini2}}));
        // A price of 1.5 does not read as a whole number, so no average results.
        QVERIFY(!calcule_m({lot(u"1"_s, u"613"_s, u"1.5"_s)}, 0, u"613"_s));
    }

    void editIsCheckedFirst_data()
    {
        QTest::addColumn<QString>("prixg");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("ok");
        // Only a whole price with a non-negative stock passes.
        QTest::newRow("whole") << u"100"_s << u"3"_s << true;
        QTest::newRow("real price") << u"12.5"_s << u"3"_s << false;
        QTest::newRow("negative stock") << u"100"_s << u"-3"_s << false;
        QTest::newRow("empty price") << QString() << u"3"_s << false;
    }
    void editIsCheckedFirst()
    {
        QFETCH(QString, prixg);
        QFETCH(QString, stock);
        QFETCH(bool, ok);
        const LotEdit edit{u"1"_s, u"L1"_s, u"p"_s, prixg, u"200"_s, stock, u"190"_s, u"4"_s};
        QCOMPARE(bool(checkLotEdit(edit, Language::french())), ok);
        // The refusal is told in the screen's language.
        if (!ok)
            QVERIFY(!checkLotEdit(edit, Language::arabic()).error().contains(u"nombre"));
    }

    // Only lots of the pressed lot's barcode go off, whatever else is listed.
    void switchPlanKeepsToTheBarcode()
    {
        // Barcode 613 sits at indices 0, 2 and 3, and barcode 77 at index 1.
        const QList<ServerRow> lots{lot(u"1"_s, u"613"_s, u"1"_s), lot(u"5"_s, u"77"_s, u"1"_s),
                                    lot(u"2"_s, u"613"_s, u"1"_s), lot(u"3"_s, u"613"_s, u"1"_s)};
        // Pressing index 2 turns on idd "2" and turns off the other 613 lots.
        const SwitchPlan plan = switchPlan(lots, 2);
        QCOMPARE(plan.on, u"2"_s);
        QCOMPARE(plan.off, (QList<qsizetype>{0, 3}));
        // Barcode 77 has no other lot to turn off.
        QVERIFY(switchPlan(lots, 1).off.isEmpty());
        QList<ServerRow> bad = lots;
        bad[3].insert(u"idd"_s, u"x"_s);
        // Index 0 is planned before index 3's idd "x" stops the plan with an error.
        const SwitchPlan stopped = switchPlan(bad, 2);
        QCOMPARE(stopped.off, (QList<qsizetype>{0}));
        QVERIFY(!stopped.error.isEmpty());
        // A pressed lot whose idd does not read turns nothing on.
        const SwitchPlan none = switchPlan(bad, 3);
        QVERIFY(none.on.isEmpty() && none.off.isEmpty() && !none.error.isEmpty());
    }
};

// Builds the application object and runs every private slot in order.
QTEST_MAIN(TestStockRules)
#include "tst_stockrules.moc"
