/*
 * Tests the repair rules: turning a repair ticket and its parts cart into the server forms to
 * post, and counting, searching, picking and delivering stored repair rows. Each slot feeds
 * literal rows built by `part` or the fixtures, then reads the results back through `valueOf`, so
 * a key that is absent shows up as a mismatch instead of an empty string.
 */
#include "accounts/repairrules.h"
#include "repairfixtures.h"

#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

ServerRow part(const QString& codebar, const QString& name, const QString& prixg,
               const QString& prixt, const QString& qt)
{
    return ServerRow{
        {"codebar", codebar}, {"nomproduit", name}, {"prixg", prixg}, {"prixt", prixt}, {"qt", qt}};
}

// Returns the value of the first field named `key`. The "<absent>" marker keeps a missing field
// from passing a comparison against "".
QString valueOf(const FormFields& form, const QString& key)
{
    for (const auto& [k, v] : form) {
        if (k == key)
            return v;
    }
    return "<absent>";
}

} // namespace

class TestRepairRules : public QObject
{
    Q_OBJECT
private slots:
    // With no parts, only the order row is posted. Its field order is fixed, `prixg` is 0.0, and
    // both `prixt` and `priixbini` carry the whole total.
    void emptyCartPostsTheOrderRowOnly()
    {
        const auto forms = repair::orderForms({"Karim", "A52", "lundi", "300"}, {}, "611226");
        QVERIFY(forms);
        QCOMPARE(forms->size(), 1);
        const FormFields& order = forms->first();
        QStringList keys;
        for (const auto& field : order)
            keys << field.first;
        QCOMPARE(keys, QStringList({"nom", "nomproduit", "prixg", "prixt", "priixbini", "numbon",
                                    "date_retour", "telephone", "problem", "total"}));
        QCOMPARE(valueOf(order, "prixg"), "0.0");
        QCOMPARE(valueOf(order, "prixt"), "300.0");
        QCOMPARE(valueOf(order, "priixbini"), "300.0");
        QCOMPARE(valueOf(order, "problem"), "");
        // The ticket's first field ends up under "telephone".
        QCOMPARE(valueOf(order, "telephone"), "Karim");
    }

    // Each part gets a row of its own, followed by the order row. All rows share the bon number
    // and carry the ticket's second field as `nomproduit`.
    void partRowsThenTheOrderRow()
    {
        const cart::Cart parts{part("1", "Ecran", "100", "150", "1"),
                               part("2", "Vis", "20", "40", "2")};
        const auto forms = repair::orderForms({"Karim", "A52", "lundi", "300"}, parts, "42");
        QVERIFY(forms);
        QCOMPARE(forms->size(), 3);
        // Each part's margin is prixt − prixg: 150−100 = 50 and 40−20 = 20, and a quantity of 2
        // does not scale it. The order row's margin is their sum, 70, and its cost is total −
        // margin: 300 − 70 = 230. Only the order row carries the total, and its `problem` field
        // holds the last part's name.
        const QStringList expected[] = {{"100", "150", "50.0", "0", "Ecran"},
                                        {"20", "40", "20.0", "0", "Vis"},
                                        {"230.0", "300.0", "70.0", "300", "Vis"}};
        for (int i = 0; i < 3; ++i) {
            const FormFields& form = forms->at(i);
            QCOMPARE(QStringList({valueOf(form, "prixg"), valueOf(form, "prixt"),
                                  valueOf(form, "priixbini"), valueOf(form, "total"),
                                  valueOf(form, "problem")}),
                     expected[i]);
            QCOMPARE(valueOf(form, "numbon"), "42");
            QCOMPARE(valueOf(form, "nomproduit"), "A52");
        }
    }

    // Each case is a single bad value: a total that is not a plain non-negative integer, or a part
    // cost that cannot be read.
    void refusedBeforeAnyPost_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("prixg");
        QTest::newRow("letters in the total") << "12a"
                                              << "100";
        QTest::newRow("negative total") << "-5"
                                        << "100";
        QTest::newRow("empty total") << ""
                                     << "100";
        QTest::newRow("a fraction") << "12.5"
                                    << "100";
        QTest::newRow("a part's cost unreadable") << "300"
                                                  << "cent";
    }

    void refusedBeforeAnyPost()
    {
        QFETCH(QString, total);
        QFETCH(QString, prixg);
        const cart::Cart parts{part("1", "Ecran", prixg, "150", "1")};
        // An empty result means nothing is posted, not even the part rows.
        QVERIFY(!repair::orderForms({"Karim", "A52", "lundi", total}, parts, "42"));
    }

    void counting()
    {
        const QList<ServerRow> rows{asRow(repairRow("1", "Karim", "Nom", "0")),
                                    asRow(repairRow("2", "Karim", "Nom", "300")),
                                    asRow(repairRow("3", "Sara", "oui", "0")),
                                    asRow(repairRow("4", "Sara", "oui", "150")),
                                    asRow(repairRow("5", "Sara", "Nom", "x")),
                                    asRow(repairRow("6", "Sara", "Nom", "100"))};
        const repair::Counts counts = repair::countRepairs(rows);
        // Rows are counted in order, and the unreadable total of row 5 sets `error` and ends the
        // count, so row 6 is never counted.
        QCOMPARE(counts.open, 1); // the bad total stops before row 6
        QCOMPARE(counts.repaired, 2);
        QVERIFY(!counts.error.isEmpty());
        // The first four rows are all readable, so they give no error.
        QVERIFY(repair::countRepairs(rows.mid(0, 4)).error.isEmpty());
    }

    void searchAndPick()
    {
        const QList<ServerRow> rows{asRow(repairRow("1", "0550", "Nom", "0", "Karim")),
                                    asRow(repairRow("2", "0550", "Nom", "300", "Karim")),
                                    asRow(repairRow("3", "0661", "Nom", "120", "karim")),
                                    asRow(repairRow("4", "0550", "oui", "80", "Karim"))};
        // "recherche" is exact and case-sensitive, and lists part rows too.
        QCOMPARE(ids(repair::searchRows(rows, "Karim")), QStringList({"1", "2", "4"}));
        QCOMPARE(ids(repair::searchRows(rows, "Kar")), QStringList());
        // A pick lists the order rows of that phone.
        const repair::Choice picked = repair::pickRows(rows, "0550");
        // Row 1 has a zero total and is left out of the pick.
        QCOMPARE(ids(picked.rows), QStringList({"2", "4"}));
        QVERIFY(picked.error.isEmpty());
        QList<ServerRow> bad = rows;
        // At index 2, the bad row comes right after row 2.
        bad.insert(2, asRow(repairRow("9", "0550", "Nom", "n/a")));
        const repair::Choice stopped = repair::pickRows(bad, "0550");
        // Picking stops at the unreadable row: row 2 is kept, and rows 3 and 4 are never reached.
        QCOMPARE(ids(stopped.rows), QStringList({"2"}));
        QVERIFY(!stopped.error.isEmpty());
    }

    void delivery()
    {
        // The date is fixed so that the formatted `time` field can be compared as a literal.
        const QDateTime now(QDate(2026, 12, 4), QTime(10, 5));
        const auto form =
            repair::deliveryForm(asRow(repairRow("2", "0550", "Nom", "300")), "Karim", "0550", now);
        QVERIFY2(form, qPrintable(form.error()));
        const QList<QPair<QString, QString>> expected{
            {"id", "A52"},       {"nomproduit", "reparation"},
            {"prixg", "230"},    {"prixt", "300"},
            {"priixbini", "70"}, {"priixbini2", "0"},
            {"codebar", "0"},    {"time", "Fri, Dec 4, 2026"},
            {"unm", "0"},        {"user", "0"},
            {"taille", "0"},     {"numbon", "0"},
            {"verssement", "0"}, {"cridi", "0"},
            {"retour", "0"},     {"qt", "1"},
            {"nom", "Karim"},    {"telephone", "0550"},
            {"prixg2", "0"}};
        QCOMPARE(*form, expected);

        ServerRow fraction = asRow(repairRow("2", "0550", "Nom", "300"));
        // `insert` replaces the existing `prixt`. A fractional price refuses the delivery form,
        // yet `stateForm` still builds the "oui" update from the row's id and phone.
        fraction.insert("prixt", "300.5");
        QVERIFY(!repair::deliveryForm(fraction, "Karim", "0550", now));
        QCOMPARE(repair::stateForm(fraction),
                 FormFields({{"etat", "oui"}, {"phone", "0550"}, {"id", "2"}}));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRepairRules)
#include "tst_repairrules.moc"
