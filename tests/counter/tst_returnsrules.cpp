/*
 * Tests the rules behind taking sold lines back at the counter by feeding hand-built ServerRow
 * lists straight to them, with no server or widgets. It checks the form posted for a returned sale
 * line and its failures on missing keys. It also checks which sold line a scanned barcode takes
 * back, and how a LineIndex decides that a typed text is a whole key and follows changes to the
 * list it is given. The remaining tests cover picking a defective catalogue row and gathering a
 * bon's lines, total, credit and client.
 */
#include "counter/returnsrules.h"
#include "records/salerecord.h"

#include <QTest>

using namespace shop;

namespace {

// A sale line as venteh.php answers it.
ServerRow sold(const QString& idd, const QString& codebar, const QString& qt,
               const QString& retour = QStringLiteral("0"))
{
    // Every field but idd, codebar, qt and retour is fixed, so each row has numbon 5551 and prixt
    // 1200, and the tests vary only what the rules look at.
    return ServerRow{
        {"idd", idd},      {"id", "7"},       {"codebar", codebar}, {"nomproduit", "Stylo"},
        {"prixg", "800"},  {"prixt", "1200"}, {"prixbene", "400"},  {"prixbene2", "390"},
        {"prixg2", "790"}, {"qt", qt},        {"retour", retour},   {"verssement", "0"},
        {"cridi", "0"},    {"taille", "XL"},  {"numbon", "5551"}};
}

} // namespace

class TestReturnRules : public QObject
{
    Q_OBJECT
private slots:
    // For a general shop the form's taille is expected to be the text "null"; for a clothing shop
    // the sold line's XL is carried over.
    void returnLine_data()
    {
        QTest::addColumn<bool>("clothing");
        QTest::addColumn<QString>("taille");
        QTest::newRow("general shop") << false << "null";
        QTest::newRow("clothing shop") << true << "XL";
    }

    void returnLine()
    {
        QFETCH(bool, clothing);
        QFETCH(QString, taille);
        // Only the first, third and fourth seller values appear in the expected form, as user, nom
        // and telephone.
        const sale::Seller seller{"Amine", "999", "Karim", "0550"};
        // 5 March 2024 at 14:07 is expected to give the time text "Tue, Mar 5, 2024" and unm equal
        // to the product 3·7·2024·5·3, which is 637560.
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
        const Result<FormFields> form =
            sale::returnLineForm(sold("41", "111", "2"), 2, clothing, seller, when);
        QVERIFY2(form.ok(), qPrintable(form.error()));
        // The 19 keys of a sale line, and the sold line it gives back.
        QCOMPARE(form->size(), 20);
        // A list of pairs, so the comparison checks key order as well as values. Note the renamed
        // price keys, the "(R)" suffix on the name, numbon taken from the barcode, retour as prixt
        // 1200 times 2 pieces, and rendu carrying the sold line's idd 41.
        const QList<QPair<QString, QString>> expected{
            {"id", "7"},
            {"nomproduit", "Stylo(R)"},
            {"prixg", "800"},
            {"prixt", "1200"},
            {"priixbini", "400"},
            {"priixbini2", "390"},
            {"codebar", "111"},
            {"time", "Tue, Mar 5, 2024"},
            {"unm", QString::number(3LL * 7 * 2024 * 5 * 3)},
            {"user", "Amine"},
            {"taille", taille},
            {"numbon", "111"},
            {"verssement", "0"},
            {"cridi", "0"},
            {"retour", "2400"}, // both pieces came back
            {"qt", "2"},
            {"nom", "Karim"},
            {"telephone", "0550"},
            {"prixg2", "790"},
            {"rendu", "41"}};
        QCOMPARE(*form, expected);
    }

    // The row lacks several keys; the test only requires the error text to mention prixbene.
    void returnLineNamesTheMissingKey()
    {
        const ServerRow line{
            {"idd", "41"}, {"codebar", "111"}, {"id", "7"}, {"prixg", "1"}, {"prixt", "2"}};
        const Result<FormFields> form =
            sale::returnLineForm(line, 0, false, {}, QDateTime(QDate(2024, 1, 1), QTime()));
        QVERIFY(!form.ok());
        QVERIFY2(form.error().contains("prixbene"), qPrintable(form.error()));
        // A clothing shop's return needs the sold line's size.
        const Result<FormFields> noSize =
            sale::returnLineForm(ServerRow{{"idd", "1"},
                                           {"id", "7"},
                                           {"codebar", "1"},
                                           {"nomproduit", "a"},
                                           {"prixg", "1"},
                                           {"prixt", "2"},
                                           {"prixbene", "1"},
                                           {"prixbene2", "1"},
                                           {"prixg2", "1"},
                                           {"qt", "1"},
                                           {"verssement", "0"},
                                           {"cridi", "0"}},
                                 0, true, {}, QDateTime(QDate(2024, 1, 1), QTime()));
        // This row has every key but taille and retour, and with clothing set the call must fail
        // and name taille.
        QVERIFY(!noSize.ok());
        QVERIFY(noSize.error().contains("taille"));
    }

    void whichLineIsReturned_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        // Kept as an int and cast back to returns::Quantity in whichLineIsReturned.
        QTest::addColumn<int>("quantity"); // returns::Quantity
        QTest::addColumn<QStringList>("returned");
        QTest::addColumn<qsizetype>("expected");
        const int any = int(returns::Quantity::Any), one = int(returns::Quantity::One);
        // Index 0 sold two pieces and index 1 sold one, both with barcode 111.
        const QList<ServerRow> twoAndOne{sold("1", "111", "2"), sold("2", "111", "1")};
        // Quantity::One passes over the line of qt 2 and lands on index 1.
        QTest::newRow("return button takes quantity 1")
            << twoAndOne << one << QStringList{} << qsizetype(1);
        // The piece brought back is the one sold last: after a restock, a line of the old lot
        // sold days ago must not be marked in its place.
        QTest::newRow("F3 takes the most recent")
            << twoAndOne << any << QStringList{} << qsizetype(1);
        // The newest row has retour 400 and is itself a return line, so the expected index is 1,
        // the sale with idd 9.
        QTest::newRow("F3 past a return line to the newest sale")
            << QList<ServerRow>{sold("5", "111", "1"), sold("9", "111", "1"),
                                sold("10", "111", "1", "400")}
            << any << QStringList{} << qsizetype(1);
        // The done set holds idd values, so idd 2 is skipped and the older line at index 0 is
        // chosen.
        QTest::newRow("newest returned here since the load")
            << twoAndOne << any << QStringList{"2"} << qsizetype(0);
        // A nonzero retour from the server marks a line as already taken back.
        QTest::newRow("first already returned")
            << QList<ServerRow>{sold("1", "111", "1", "1200"), sold("2", "111", "1")} << any
            << QStringList{} << qsizetype(1);
        // Lines whose retour or qt is not a number are skipped, not treated as zero.
        QTest::newRow("retour not a number passed over")
            << QList<ServerRow>{sold("1", "111", "1", "abc"), sold("2", "111", "1")} << any
            << QStringList{} << qsizetype(1);
        QTest::newRow("qt not a number passed over")
            << QList<ServerRow>{sold("1", "111", "x"), sold("2", "111", "1")} << one
            << QStringList{} << qsizetype(1);
        QTest::newRow("returned here since the load")
            << twoAndOne << any << QStringList{"1"} << qsizetype(1);
        // -1 means no line can be taken back.
        QTest::newRow("all returned") << twoAndOne << any << QStringList{"1", "2"} << qsizetype(-1);
        QTest::newRow("only quantity 2")
            << QList<ServerRow>{sold("1", "111", "2")} << one << QStringList{} << qsizetype(-1);
        // The barcode must match as a whole: 1111 does not match 111.
        QTest::newRow("other barcode")
            << QList<ServerRow>{sold("1", "1111", "1")} << any << QStringList{} << qsizetype(-1);
    }

    void whichLineIsReturned()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(int, quantity);
        QFETCH(QStringList, returned);
        QFETCH(qsizetype, expected);
        returns::LineIndex index(QStringLiteral("codebar"));
        const QSet<QString> done(returned.cbegin(), returned.cend());
        QCOMPARE(returns::returnable(lines, index, "111", returns::Quantity(quantity), done),
                 expected);
    }

    // The codes are 123, 12, 9, 123456 and 12. Text counts as whole only if some code equals it
    // and no longer code begins with it. So 12 fails because of 123, and 9 passes.
    void wholeKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("beginning of a longer code") << "12" << false;
        QTest::newRow("code that begins a longer one") << "123" << false;
        QTest::newRow("longest code") << "123456" << true;
        QTest::newRow("no code") << "1" << false;
        QTest::newRow("no code, begins one") << "1234" << false;
        QTest::newRow("code beside others") << "9" << true;
    }

    void wholeKey()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const QList<ServerRow> lines{sold("1", "123", "1"), sold("2", "12", "1"),
                                     sold("3", "9", "1"), sold("4", "123456", "1"),
                                     sold("5", "12", "1")};
        returns::LineIndex index(QStringLiteral("codebar"));
        QCOMPARE(index.isWholeKey(lines, text), whole);
    }

    // The index must not be trusted across a reload: each positions call sees the list as it is
    // now, whether it was replaced by one of the same size or edited in place.
    void indexFollowsTheListHeld()
    {
        returns::LineIndex index(QStringLiteral("numbon"));
        QList<ServerRow> lines{sold("1", "111", "1")};
        QCOMPARE(index.positions(lines, "5551"), QList<qsizetype>{0});
        // A reload of the same size brings other rows: the index is rebuilt.
        lines = QList<ServerRow>{ServerRow{{"numbon", "42"}}};
        QCOMPARE(index.positions(lines, "5551"), QList<qsizetype>{});
        QCOMPARE(index.positions(lines, "42"), QList<qsizetype>{0});
        // A change made to the list in place counts too.
        lines[0].insert("numbon", "43");
        QCOMPARE(index.positions(lines, "43"), QList<qsizetype>{0});
    }

    // Two rows share barcode 88, and the first of them, index 1, is taken. defectForm keeps only
    // the name, barcode, prixg and supplier, and fails on row 0, which has no prixg or
    // nomfornuseur. The prefix "8" finds nothing.
    void defectTakesTheFirstRow()
    {
        const QList<ServerRow> catalogue{ServerRow{{"codebar", "77"}, {"nomproduit", "A"}},
                                         ServerRow{{"codebar", "88"},
                                                   {"nomproduit", "Câble"},
                                                   {"prixg", "300"},
                                                   {"nomfornuseur", "Sarl B&Co"}},
                                         ServerRow{{"codebar", "88"},
                                                   {"nomproduit", "Câble 2"},
                                                   {"prixg", "310"},
                                                   {"nomfornuseur", "X"}}};
        returns::LineIndex index(QStringLiteral("codebar"));
        const qsizetype at = returns::defective(catalogue, index, "88");
        QCOMPARE(at, qsizetype(1));
        const Result<FormFields> form = sale::defectForm(catalogue.at(at));
        QVERIFY(form.ok());
        QCOMPARE(*form, (FormFields{{"nomproduit", "Câble"},
                                    {"codebar", "88"},
                                    {"prixg", "300"},
                                    {"nomfornuseur", "Sarl B&Co"}}));
        QVERIFY(!sale::defectForm(catalogue.at(0)).ok());
        QCOMPARE(returns::defective(catalogue, index, "8"), qsizetype(-1));
    }

    // Lines c (other bon) and broken (prixt not a number) are left out. The total is 1500×2 +
    // 2000×1 = 5000. The credit is the Karim row's prixt 2000 less cridii 500 = 1500, and the row
    // with prixt "x" is skipped.
    void gatherBon()
    {
        ServerRow a = sold("1", "111", "2"), b = sold("2", "222", "1"), c = sold("3", "333", "1");
        a.insert("prixt", "1500");
        b.insert("prixt", "2000");
        c.insert("numbon", "other");
        ServerRow broken = sold("4", "444", "1");
        broken.insert("prixt", "abc");
        const QList<ServerRow> credits{
            ServerRow{{"numbon", "5551"}, {"nom", "Karim"}, {"prixt", "2000"}, {"cridii", "500"}},
            ServerRow{{"numbon", "5551"}, {"nom", "Bad"}, {"prixt", "x"}, {"cridii", "1"}},
            ServerRow{{"numbon", "9"}, {"nom", "Other"}, {"prixt", "100"}, {"cridii", "0"}}};
        const sale::BonGathering bon = sale::gatherBon({a, b, c, broken}, credits, "5551");
        QCOMPARE(bon.lines.size(), 2);
        QCOMPARE(bon.lines.at(1).value(u"idd"), "2");
        QCOMPARE(bon.total, 5000.0);
        QCOMPARE(bon.credit, 1500.0);
        QCOMPARE(bon.client, "Karim");
        // No credit row: no client name.
        const sale::BonGathering cash = sale::gatherBon({c}, credits, "other");
        QCOMPARE(cash.total, 1200.0);
        QCOMPARE(cash.credit, 0.0);
        QVERIFY(cash.client.isEmpty());
    }
};

// No widgets are made, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestReturnRules)
#include "tst_returnsrules.moc"
