/*
 * Unit-tests the purchase rules as plain functions, with no network and no widgets. The rules
 * covered are barcode lookup over catalogue, sale and lot indexes, form checks, made-up barcodes,
 * case-search prefixes, the lot form and cloud document, list figures and invoices, lot handover,
 * supplier figures and supplier edits. Data-driven tests pair a `_data` slot that adds rows with a
 * slot that QFETCHes them. The helpers build ServerRow maps holding the string values the rules
 * read. Results are checked through value(), ok() or their boolean test, and a failed read shows
 * up as a non-empty error text.
 */
#include "records/casesearch.h"
#include "records/numberformat.h"
#include "stock/purchaserules.h"

#include <QJsonDocument>
#include <QTest>

using namespace shop;
using namespace shop::purchase;

// Registers FormTexts as a metatype so formChecks_data can use it as a QTest column type with
// addColumn<FormTexts>.
Q_DECLARE_METATYPE(shop::purchase::FormTexts)

namespace {

// One sale line, with all values as strings like a server row. By default it is a line of the
// active lot ("treu") with retour "0", which is the kind of line lookup counts as sold.
ServerRow saleLine(const QString& codebar, const QString& qt, const QString& etat = "treu",
                   const QString& retour = "0")
{
    return ServerRow{{"codebar", codebar}, {"qt", qt}, {"etat", etat}, {"retour", retour}};
}

// The name is "Lait " plus the barcode, so lookupTable can check that nomproduit came from the
// matching catalogue row.
ServerRow catalogueRow(const QString& codebar, const QString& stock, const QString& prixg = "100",
                       const QString& prixt = "150")
{
    return ServerRow{{"codebar", codebar},
                     {"nomproduit", "Lait " + codebar},
                     {"prixg", prixg},
                     {"prixt", prixt},
                     {"stock", stock}};
}

// Returns the value of the first pair with this key. A missing key gives "<absent>", so QCOMPARE
// fails with readable text instead of matching an empty value.
QString value(const FormFields& fields, const QString& key)
{
    for (const auto& [k, v] : fields) {
        if (k == key)
            return v;
    }
    return "<absent>";
}

} // namespace

class TestPurchaseRules : public QObject
{
    Q_OBJECT
private slots:
    void lookupTable_data()
    {
        QTest::addColumn<QString>("codebar");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("catalogueStock");
        QTest::addColumn<qint64>("unitsSold");
        QTest::addColumn<qint64>("carried");
        QTest::addColumn<QStringList>("prices");
        // "A": stock 50; 45 sold on the active lot, a line of the old lot ("false") and a
        // return line do not count. "B": 60 sold out of 50, nothing carried.
        QTest::newRow("found") << "A" << true << qint64(50) << qint64(45) << qint64(5)
                               << QStringList{"100", "120"};
        // B sold 60 against a stock of 50, so carried() gives 0 rather than -10. B has one lot,
        // priced 90.
        QTest::newRow("oversold") << "B" << true << qint64(50) << qint64(60) << qint64(0)
                                  << QStringList{"90"};
        // Z is only in the sales index: it is not found, yet its 3 sold units are still counted.
        QTest::newRow("unknown") << "Z" << false << qint64(0) << qint64(3) << qint64(0)
                                 << QStringList{};
        // The match is on the whole barcode, so "A1" does not reach the rows of "A".
        QTest::newRow("prefix is not the barcode")
            << "A1" << false << qint64(0) << qint64(0) << qint64(0) << QStringList{};
    }
    void lookupTable()
    {
        QFETCH(QString, codebar);
        const BarcodeIndex catalogue({catalogueRow("A", "50"), catalogueRow("B", "50")});
        // For A, only the 40 and 5 lines count, giving 45 sold and 50 - 45 = 5 carried. The
        // "false" line of 7 and the line with retour "150" are left out.
        const BarcodeIndex sales({saleLine("A", "40"), saleLine("A", "5"),
                                  saleLine("A", "7", "false"), saleLine("A", "2", "treu", "150"),
                                  saleLine("B", "60"), saleLine("Z", "3")});
        // The lot index holds A twice, so lesMemeProduit lists both prices in index order: 100,
        // then 120.
        const BarcodeIndex lots({catalogueRow("A", "1", "100"), catalogueRow("B", "1", "90"),
                                 catalogueRow("A", "1", "120")});
        const Lookup found = lookup(catalogue, sales, lots, codebar);
        QVERIFY2(found.error.isEmpty(), qPrintable(found.error));
        QTEST(found.found, "found");
        QTEST(found.catalogueStock, "catalogueStock");
        QTEST(found.unitsSold, "unitsSold");
        QTEST(found.carried(), "carried");
        QTEST(found.lesMemeProduit, "prices");
        if (found.found) {
            QCOMPARE(found.nomproduit, "Lait " + codebar);
        } else {
            QVERIFY(found.nomproduit.isEmpty()); // the form keeps what it holds
        }
    }

    void lookupStopsAtABadNumber()
    {
        const BarcodeIndex catalogue({catalogueRow("A", "5")});
        // The sum stops at "x": unitsSold is 2, not 2 + 4, and the error text is set.
        const BarcodeIndex sales({saleLine("A", "2"), saleLine("A", "x"), saleLine("A", "4")});
        const Lookup found = lookup(catalogue, sales, BarcodeIndex(), "A");
        QVERIFY(found.found); // the steps before the bad value stay done
        QCOMPARE(found.unitsSold, 2);
        QVERIFY(!found.error.isEmpty());
    }

    void formChecks_data()
    {
        QTest::addColumn<FormTexts>("form");
        QTest::addColumn<QList<int>>("failing");
        // The same six texts in order feed each row. Rows change one or two fields and list the
        // failing Field values in the order checkForm returns them.
        const FormTexts good{"123", "Lait", "12", "100", "150", "120"};
        QTest::newRow("good") << good << QList<int>{};
        FormTexts equal = good;
        equal.prixt = "100";
        equal.prixt2 = "100";
        QTest::newRow("equal prices pass") << equal << QList<int>{};
        FormTexts below = good;
        below.prixt = "90"; // sorts after "100" as text
        QTest::newRow("sale below purchase") << below << QList<int>{int(Field::Prixt)};
        // An empty form fails all six fields, Field values 0 to 5.
        QTest::newRow("empty form") << FormTexts{} << QList<int>{0, 1, 2, 3, 4, 5};
        FormTexts noPurchase = good;
        noPurchase.prixg.clear();
        // With no purchase price, both sale prices fail as well, because each one is checked
        // against prixg.
        QTest::newRow("no purchase price")
            << noPurchase << QList<int>{int(Field::Prixg), int(Field::Prixt), int(Field::Prixt2)};
        FormTexts fraction = good;
        fraction.prixg = "99.5"; // a stored price the lookup brought in
        // A non-whole purchase price fails prixg and, through it, both sale-price checks.
        QTest::newRow("non-whole catalogue price")
            << fraction << QList<int>{int(Field::Prixg), int(Field::Prixt), int(Field::Prixt2)};
        FormTexts badQt = good;
        badQt.qt = "-3";
        // A negative quantity fails only Qt; the prices stay valid.
        QTest::newRow("negative quantity") << badQt << QList<int>{int(Field::Qt)};
    }
    void formChecks()
    {
        QFETCH(FormTexts, form);
        QFETCH(QList<int>, failing);
        QList<int> got;
        // Each Field is converted to int so the list compares directly with the int column.
        for (Field f : checkForm(form))
            got << int(f);
        QCOMPARE(got, failing);
    }

    void madeUpBarcodes_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("codebar");
        QTest::newRow("1") << qint64(1) << "35946018";
        QTest::newRow("7") << qint64(7) << "251622126";
        QTest::newRow("12") << qint64(12) << "431352216";
    }
    void madeUpBarcodes()
    {
        QFETCH(qint64, n);
        QFETCH(QString, codebar);
        // With an empty index, the first free made-up barcode is number n itself.
        QCOMPARE(madeUpBarcode(n).value(), codebar);
        const MadeUp free = freeMadeUpBarcode(n, BarcodeIndex()).value();
        QCOMPARE(free.n, n);
        QCOMPARE(free.codebar, codebar);
        // A very large n yields no barcode at all.
        QVERIFY(!madeUpBarcode(std::numeric_limits<qint64>::max() / 2));
    }
    void takenMadeUpBarcodeMovesOn()
    {
        // B(7) and B(8) are taken: the card writes B(9).
        const BarcodeIndex catalogue(
            {catalogueRow("251622126", "1"), catalogueRow(madeUpBarcode(8).value(), "1")});
        // The search starts at 7 and steps past each number already taken in the catalogue.
        const MadeUp free = freeMadeUpBarcode(7, catalogue).value();
        QCOMPARE(free.n, 9);
        QCOMPARE(free.codebar, madeUpBarcode(9).value());
    }

    void caseSearchPrefixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("Lait") << "Lait" << QStringList{"L", "La", "Lai", "Lait"};
        // An empty name gives no prefixes. Prefixes grow one UTF-16 unit at a time, with blanks
        // and case kept as typed.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks and case kept") << "a B" << QStringList{"a", "a ", "a B"};
        // U+1F95B (glass of milk) is two UTF-16 code units: the first prefix is half of it.
        const QString milk = QString::fromUcs4(U"\U0001F95Bx");
        QTest::newRow("outside the BMP") << milk << QStringList{milk.left(1), milk.left(2), milk};
    }
    void caseSearchPrefixes()
    {
        QFETCH(QString, name);
        QTEST(caseSearch(name), "prefixes");
    }

    void newProductForm()
    {
        // New product 150/200/12: prixg2 as typed, profits as integer and real text.
        NewLot lot;
        lot.id = 10;
        lot.form = {"431352216", "Lait", "12", "150", "200", "180"};
        lot.exp = "";
        lot.fournisseur = "Amine";
        lot.numfornuseur = "0555";
        lot.prixg2 = "150";
        lot.day = QDate(2026, 12, 14);
        // addclassForm returns ordered pairs; the order of the keys is part of what the form
        // sends.
        const FormFields form = addclassForm(lot).value();
        QStringList keys;
        for (const auto& [k, v] : form)
            keys << k;
        QCOMPARE(keys, (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar",
                                    "stock", "time", "exp", "prixt2", "fornuseur", "numfornuseur",
                                    "prixg2", "qtac", "priixbini2"}));
        QCOMPARE(value(form, "id"), "10");
        QCOMPARE(value(form, "prixg2"), "150");
        // priixbini is prixt minus prixg as integer text: 200 - 150 = 50. priixbini2 is prixt
        // minus prixg2 as real text: "50.0".
        QCOMPARE(value(form, "priixbini"), "50");
        QCOMPARE(value(form, "priixbini2"), "50.0");
        // With nothing carried over, stock and qtac are both the typed quantity of 12.
        QCOMPARE(value(form, "stock"), "12");
        QCOMPARE(value(form, "qtac"), "12");
        // The day is written as weekday, month, day and year.
        QCOMPARE(value(form, "time"), "Mon, Dec 14, 2026");
    }

    void restockNumbers_data()
    {
        QTest::addColumn<qint64>("catalogueStock");
        QTest::addColumn<qint64>("sold");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("cloudQt");
        // stock is the typed 20 plus carried: 50 - 45 = 5 gives "25", while the oversold case
        // carries 0 and gives "20". The cloud qt is catalogueStock plus the typed quantity, 50 +
        // 20 = 70, in both rows.
        QTest::newRow("5 carried") << qint64(50) << qint64(45) << "25"
                                   << "70";
        QTest::newRow("oversold carries none") << qint64(50) << qint64(60) << "20"
                                               << "70";
    }
    void restockNumbers()
    {
        QFETCH(qint64, catalogueStock);
        QFETCH(qint64, sold);
        // Lots bought at 100 and 120, now 140 and sold at 180: the average is 120.
        const double average = calcule_myn(220, 2, 140);
        QCOMPARE(average, 120.0);
        Lookup found;
        found.catalogueStock = catalogueStock;
        found.unitsSold = sold;
        NewLot lot;
        lot.id = 3;
        lot.form = {"A", "Lait", "20", "140", "180", "180"};
        // formatReal writes 120 as "120.0", the prixg2 text the form carries.
        lot.prixg2 = formatReal(average);
        lot.carried = found.carried();
        lot.catalogueStock = found.catalogueStock;
        lot.day = QDate(2026, 12, 14);
        lot.telephone = "0555";
        const FormFields form = addclassForm(lot).value();
        QCOMPARE(value(form, "prixg2"), "120.0");
        // priixbini is 180 - 140 = 40, and priixbini2 is 180 - 120.0 = 60.0.
        QCOMPARE(value(form, "priixbini"), "40");
        QCOMPARE(value(form, "priixbini2"), "60.0");
        QTEST(value(form, "stock"), "stock");
        QCOMPARE(value(form, "qtac"), "20");

        // The checks below reach fields by index, so they depend on the field order asserted next.
        const CloudDocument doc = cloudStockDoc(lot).value();
        QStringList names;
        for (const CloudDocument::Field& f : doc.fields())
            names << f.name;
        QCOMPARE(names, (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar",
                                     "stock", "time", "date", "yearr", "mois", "telephone", "user",
                                     "qt", "etat", "caseSearch"}));
        QTEST(doc.fields()[6].text, "stock");
        QTEST(doc.fields()[13].text, "cloudQt");
        QCOMPARE(doc.fields()[11].text, "0555");
        QCOMPARE(doc.fields()[12].type, CloudDocument::Type::Null); // no shop name set
        // The cloud document writes its state as "true", unlike the "treu" of server rows.
        QCOMPARE(doc.fields()[14].text, "true");
        QCOMPARE(doc.fields()[15].texts, (QStringList{"L", "La", "Lai", "Lait"}));
        // In the JSON each value sits under fields in a typed wrapper, such as stringValue,
        // arrayValue with values, or nullValue.
        const QJsonDocument json = QJsonDocument::fromJson(doc.toJson());
        QCOMPARE(json["fields"]["caseSearch"]["arrayValue"]["values"][3]["stringValue"].toString(),
                 "Lait");
        QVERIFY(json["fields"]["user"]["nullValue"].isNull());
    }

    void figuresAndInvoice()
    {
        // The total is the sum of prixg × qtac: 100 × 10 + 40 × 5 = 1200.
        const ListFigures figures = listFigures({ServerRow{{"prixg", "100"}, {"qtac", "10"}},
                                                 ServerRow{{"prixg", "40"}, {"qtac", "5"}}});
        QCOMPARE(figures.count, 2);
        QCOMPARE(figures.total, 1200.0);
        QVERIFY(figures.error.isEmpty());
        const ListFigures bad = listFigures({ServerRow{{"prixg", "100"}, {"qtac", "10"}},
                                             ServerRow{{"prixg", "x"}, {"qtac", "5"}}});
        // The sum stops at the unreadable "x", keeping only 1000 from the first row, and returns
        // the error text.
        QCOMPARE(bad.total, 1000.0);
        QCOMPARE(bad.error, "Invalid double");

        QList<double> facture{1000, 200, 1000};
        // Only the first matching 1000 is removed. A missing amount returns false and leaves the
        // list as it was.
        QVERIFY(removeAmount(facture, 1000));
        QCOMPARE(facture, (QList<double>{200, 1000}));
        QVERIFY(!removeAmount(facture, 7));
        QCOMPARE(invoiceTotal(facture), 1200.0);
    }

    void handoverToNewestOtherLot()
    {
        const ServerRow a1{{"idd", "1"}, {"codebar", "A"}, {"etat", "false"}};
        const ServerRow b2{{"idd", "2"}, {"codebar", "B"}, {"etat", "treu"}};
        const ServerRow a3{{"idd", "3"}, {"codebar", "A"}, {"etat", "false"}};
        const ServerRow a4{{"idd", "4"}, {"codebar", "A"}, {"etat", "treu"}};
        const QList<ServerRow> lots{a1, b2, a3, a4};
        // The active lot a4 hands over to the later of the other A lots, idd 3 rather than idd 1,
        // and skips the B lot.
        QCOMPARE(handover(lots, a4).value().value(u"idd"), "3");
        QVERIFY(!handover(lots, a3)); // an inactive lot hands nothing over
        QVERIFY(!handover(lots, b2)); // the only lot of its barcode
    }

    void supplierFigureTable()
    {
        const ServerRow lot{{"id", "7"}, {"stock", "10"}};
        const auto line = [](const QString& id, const QString& prixt, const QString& prixbene,
                             const QString& qt = "1", const QString& retour = "0") {
            return ServerRow{{"id", id},
                             {"prixt", prixt},
                             {"prixbene", prixbene},
                             {"qt", qt},
                             {"retour", retour}};
        };
        const QList<ServerRow> lines{line("7", "200", "50"), line("7", "200", "50"),
                                     line("7", "250", "100"), line("8", "999", "1"),
                                     line("7", "200", "50", "1", "200")};
        // Only id 7 lines without a return count, three of them. The total is 200 + 200 + 250 =
        // 650, the profit is 50 + 50 + 100 = 200, and remaining is stock 10 - 3 = 7.
        SupplierFigures f = supplierFigures(lines, lot).value();
        QCOMPARE(f.sold, 3);
        QCOMPARE(f.remaining, 7);
        QCOMPARE(f.total, 650.0);
        QCOMPARE(f.profit, 200.0);
        // A line of 3 units counts one.
        f = supplierFigures({line("7", "600", "150", "3")}, lot).value();
        QCOMPARE(f.sold, 1);
        QCOMPARE(f.remaining, 9);
        // An unreadable prixt makes the whole result empty.
        QVERIFY(!supplierFigures({line("7", "abc", "1")}, lot));
    }

    void supplierEdit_data()
    {
        QTest::addColumn<QString>("prixg");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("posted");
        // posted is whether supplierEditForm returns a form. A non-whole purchase price, or a
        // negative or empty stock, yields none.
        QTest::newRow("whole") << "100"
                               << "5" << true;
        QTest::newRow("12.5") << "12.5"
                              << "5" << false;
        QTest::newRow("negative stock") << "100"
                                        << "-1" << false;
        QTest::newRow("empty stock") << "100"
                                     << "" << false;
    }
    void supplierEdit()
    {
        QFETCH(QString, prixg);
        QFETCH(QString, stock);
        const Result<FormFields> form =
            supplierEditForm({"A", "7", "Lait", prixg, "150", stock, "140"});
        QTEST(form.ok(), "posted");
        if (form) {
            QCOMPARE(form->size(), 8);
            // priixbini2 is the sale price 150 minus the purchase price 100, written as real text.
            QCOMPARE(value(*form, "priixbini"), "50.0");
        }
    }
};

// A GUI-less main is enough, because these rules use no widgets.
QTEST_GUILESS_MAIN(TestPurchaseRules)
#include "tst_rules.moc"
