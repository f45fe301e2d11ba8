/*
 * Tests the counter's pure rules on cart rows: bon seeds and bon numbers, barcode lookup, the
 * last-piece warning, quantity changes bounded by stock, price changes checked against the
 * purchase price, and the totals the counter shows or keeps. Every case builds ServerRow maps
 * through the helpers below and calls the free functions in cart and the bon-number ones directly,
 * so no server or widget is involved. Failures come back as Result values, and many cases check
 * that a refused change leaves the row or cart exactly as it was.
 */
#include "records/bonnumber.h"
#include "records/cartrules.h"

#include <QSet>
#include <QTest>

using namespace shop;
using cart::Cart;

namespace {

// Catalogue row for one barcode, with price 100, stock 10 and purchase price 60 unless given; its
// nonzero paid and credit values let the tests check that a new cart line drops them.
ServerRow product(const QString& codebar, const QString& prixt = "100", const QString& stock = "10")
{
    return ServerRow{{"id", "7"},         {"codebar", codebar}, {"nomproduit", "P" + codebar},
                     {"prixg", "60"},     {"prixt", prixt},     {"prixt2", "90"},
                     {"priixbini", "40"}, {"stock", stock},     {"cridi", "5"},
                     {"verssement", "9"}};
}

// Sales-history row holding only the barcode, the lot state that soldCount compares, and the
// quantity, which the last-piece rule ignores.
ServerRow sale(const QString& codebar, const QString& etat, const QString& qt = "1")
{
    return ServerRow{{"codebar", codebar}, {"etat", etat}, {"qt", qt}};
}

// Renders the cart as "codebar:qt" strings in line order, so one comparison checks merging,
// quantities and order together.
QStringList quantities(const Cart& cart)
{
    QStringList out;
    for (const ServerRow& line : cart)
        out << line.value(u"codebar") + ':' + line.value(u"qt");
    return out;
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT
private slots:
    // draw returns the seconds since the bon epoch for the given time, or one more than the
    // previous seed when that would not be larger, so seeds rise strictly even within one second
    // or after the clock goes back.
    void bonSeedIsPositionalAndNeverRepeats()
    {
        BonSeedSource source;
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
        const qint64 first = source.draw(t);
        QCOMPARE(first, secondsSinceBonEpoch(t));
        // Draws within one second, and a clock set back, still give new seeds.
        QCOMPARE(source.draw(t), first + 1);
        QCOMPARE(source.draw(t.addMSecs(400)), first + 2);
        QCOMPARE(source.draw(t.addSecs(-3600)), first + 3);
        // Ten seconds past t is first + 10, which is above the last seed first + 3, so the clock
        // value is taken again rather than first + 4.
        QCOMPARE(source.draw(t.addSecs(10)), first + 10);
    }

    // The rows run in order through one static source, so the April row, whose clock value falls
    // before the June row's, gets the previous seed plus one, and the row before the epoch
    // likewise still gets a positive seed.
    void bonNumberTable_data()
    {
        QTest::addColumn<QDateTime>("when");
        // Times at which the old product formula gave 0 or collided with each other.
        QTest::newRow("00:15:30") << QDateTime(QDate(2024, 3, 5), QTime(0, 15, 30));
        QTest::newRow("10:00:30") << QDateTime(QDate(2024, 3, 5), QTime(10, 0, 30));
        QTest::newRow("10:15:00") << QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0));
        QTest::newRow("10:20:30") << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30));
        QTest::newRow("20:10:30") << QDateTime(QDate(2024, 3, 5), QTime(20, 10, 30));
        QTest::newRow("2 June") << QDateTime(QDate(2024, 6, 2), QTime(9, 9, 9));
        QTest::newRow("3 April") << QDateTime(QDate(2024, 4, 3), QTime(9, 9, 9));
        QTest::newRow("before the epoch") << QDateTime(QDate(1999, 12, 31), QTime(23, 0));
        QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    }

    void bonNumberTable()
    {
        QFETCH(QDateTime, when);
        // Static so that the seed source and the set of bons seen persist from row to row; each
        // row must give a bon that no earlier row gave.
        static BonSeedSource source; // one run of the program across the rows
        static QSet<QString> seen;
        const qint64 seed = source.draw(when);
        QVERIFY(seed > 0);
        const Result<QString> bon = bonNumber(seed);
        QVERIFY(bon.ok());
        QVERIFY(!bon->startsWith('0'));
        QCOMPARE(bon->toLongLong(), seed * 611226);
        QVERIFY2(!seen.contains(*bon), qPrintable(*bon));
        seen.insert(*bon);
    }

    void bonNumberOfToday()
    {
        // 2024-03-05 14:07:09 local is 762,876,429 s after 2000-01-01 in a zone without DST
        // change between the two dates; check the factor on the computed seed instead.
        const qint64 seed = secondsSinceBonEpoch(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(bonNumber(seed).value(), QString::number(seed * 611226));
        // For a seed this large, seed × 611226 does not fit in qint64, and bonNumber fails instead
        // of returning a number.
        QVERIFY(!bonNumber(std::numeric_limits<qint64>::max() / 1000).ok());
    }

    void scanSequence()
    {
        const QList<ServerRow> catalogue{product("A"), product("B"), product("C")};
        Cart cart;
        // findProduct gives the catalogue index of each scanned code, and addByBarcode adds a line
        // for a new barcode or raises the quantity of the line already holding it: A, B, A, C
        // leaves three lines with A at 2, in first-scan order.
        for (const char* b : {"A", "B", "A", "C"})
            QVERIFY(cart::addByBarcode(
                        cart, catalogue.at(cart::findProduct(catalogue, QString::fromLatin1(b))))
                        .ok());
        QCOMPARE(quantities(cart), QStringList({"A:2", "B:1", "C:1"}));
        // Every new line starts with nothing paid and nothing on credit, whatever the
        // catalogue row carried.
        for (const ServerRow& line : cart) {
            QCOMPARE(line.value(u"verssement"), "0");
            QCOMPARE(line.value(u"cridi"), "0");
        }
        // data sums price × quantity line by line: 100 × 2 + 100 + 100 = 400, with each line's
        // amount kept in element in cart order.
        const cart::Total total = cart::data(cart);
        QCOMPARE(total.total, 400);
        QCOMPARE(total.element, (QList<qint64>{200, 100, 100}));
    }

    void barcodeMatchIsExact_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("found");
        QTest::newRow("exact") << "123" << 1;
        QTest::newRow("leading space") << " 123" << -1;
        QTest::newRow("trailing space") << "123 " << -1;
        QTest::newRow("start of a longer code") << "12" << -1;
        QTest::newRow("longer code") << "1234" << 2;
        QTest::newRow("case") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void barcodeMatchIsExact()
    {
        QFETCH(QString, typed);
        QFETCH(int, found);
        // Expected indexes are 0, 1 and 2 for ABC, 123 and 1234, and -1 for no match: the typed
        // text must equal a barcode exactly, with no trimming, no prefix match and case kept.
        const QList<ServerRow> catalogue{product("ABC"), product("123"), product("1234")};
        QCOMPARE(cart::findProduct(catalogue, typed), found);
    }

    void lastPiece_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("warns"); // -1: stock does not parse
        QTest::newRow("one left") << "5" << 1;
        QTest::newRow("sold out") << "4" << 0;
        QTest::newRow("two left") << "6" << 0;
        QTest::newRow("not a number") << "5a" << -1;
        QTest::newRow("decimal") << "5.0" << -1;
    }

    // isLastPiece warns when stock minus the number of counted lines is exactly 1: stock 5 with 4
    // lines leaves one; stock 4 leaves none and stock 6 leaves two, and neither warns. A stock
    // that is not a whole number, decimal text included, is an error.
    void lastPiece()
    {
        QFETCH(QString, stock);
        QFETCH(int, warns);
        // Four active-lot lines of the product, one of them selling 7 pieces and one a return
        // line: lines are counted, not pieces. Lines of an older lot and of another product
        // do not count.
        const QList<ServerRow> sales{
            sale("A", "treu", "7"),
            sale("A", "treu"),
            sale("A", "treu"),
            ServerRow{{"codebar", "A"}, {"etat", "treu"}, {"retour", "100"}},
            sale("A", "false"),
            sale("B", "treu"),
            sale(" A", "treu")};
        QCOMPARE(cart::soldCount(sales, "A"), 4);
        // The counts of every barcode at once, as the counter keeps them, agree.
        const QHash<QString, qsizetype> counts = cart::soldCounts(sales);
        // soldCounts keys on the exact barcode text, so " A" with its leading space gets its own
        // count instead of joining "A".
        QCOMPARE(counts, (QHash<QString, qsizetype>{{"A", 4}, {"B", 1}, {" A", 1}}));
        const Result<bool> rule = cart::isLastPiece(product("A", "100", stock), sales);
        // The overload taking a precomputed count must give the same success and the same answer
        // as the one that counts the sales itself.
        const Result<bool> counted = cart::isLastPiece(product("A", "100", stock), counts["A"]);
        QCOMPARE(counted.ok(), rule.ok());
        if (warns < 0) {
            QVERIFY(!rule.ok());
            return;
        }
        QCOMPARE(*rule, warns == 1);
        QCOMPARE(*counted, warns == 1);
    }

    void unparsableValuesLeaveTheCartAlone()
    {
        Cart cart{cart::newLine(product("A"))};
        const Cart before = cart;
        // addByBarcode refuses a product whose price is decimal or empty before touching the cart,
        // and also refuses when the matching line's own quantity does not parse, leaving that "x"
        // in place.
        QVERIFY(!cart::addByBarcode(cart, product("B", "12.5")).ok());
        QVERIFY(!cart::addByBarcode(cart, product("C", "")).ok());
        QCOMPARE(cart, before);
        cart[0].insert("qt", "x");
        QVERIFY(!cart::addByBarcode(cart, product("A")).ok());
        QCOMPARE(cart[0].value(u"qt"), "x");
    }

    void addedQuantity_data()
    {
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after"); // empty: refused, line unchanged
        QTest::newRow("adds") << "2"
                              << "3"
                              << "5";
        QTest::newRow("lowers") << "5"
                                << "-2"
                                << "3";
        QTest::newRow("lowers to zero") << "2"
                                        << "-2"
                                        << "0";
        QTest::newRow("below zero refused") << "2"
                                            << "-3"
                                            << "";
        // No more than the line may still take: the product's stock (10 here).
        QTest::newRow("up to the stock") << "2"
                                         << "8"
                                         << "10";
        QTest::newRow("past the stock") << "2"
                                        << "9"
                                        << "";
        QTest::newRow("a barcode") << "1"
                                   << "6130000000074"
                                   << "";
        QTest::newRow("empty") << "2"
                               << ""
                               << "";
        QTest::newRow("not a number") << "2"
                                      << "deux"
                                      << "";
        QTest::newRow("decimal") << "2"
                                 << "1.5"
                                 << "";
        QTest::newRow("overflow") << "9223372036854775807"
                                  << "1"
                                  << "";
    }

    // addQuantity adds the typed whole number to the line's quantity, a negative one lowering it,
    // and accepts the sum only from 0 up to the stock of 10: 2 + 8 = 10 passes, while 2 + 9 = 11
    // and 2 − 3 = −1 fail. A typed barcode far exceeds the stock and 9223372036854775807 + 1 would
    // overflow qint64; both are refused with the quantity left as it was.
    void addedQuantity()
    {
        QFETCH(QString, qt);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        ServerRow line = cart::newLine(product("A"));
        line.insert("qt", qt);
        const Result<qint64> result = cart::addQuantity(line, typed);
        QCOMPARE(result.ok(), !after.isEmpty());
        QCOMPARE(line.value(u"qt"), after.isEmpty() ? qt : after);
    }

    void plusAndMinus()
    {
        Cart cart{cart::newLine(product("A", "150")), cart::newLine(product("B"))};
        cart[0].insert("qt", "9");
        // The stock of 10 is the bound, so raising 9 gives 10, and the amount text is 150 × 10
        // with one decimal.
        QVERIFY(cart::raiseQuantity(cart[0]).ok());
        QCOMPARE(cart[0].value(u"qt"), "10");
        QCOMPARE(cart::lineAmountText(cart[0]), "1500.0");
        // lowerQuantity returns whether the line was taken out: false here, as 10 only goes down
        // to 9.
        QCOMPARE(cart::lowerQuantity(cart, 0).value(), false);
        QCOMPARE(cart[0].value(u"qt"), "9");
        // The minus button at quantity 1 takes the line out; the other lines keep their order.
        QCOMPARE(cart::lowerQuantity(cart, 1).value(), true);
        QCOMPARE(quantities(cart), QStringList({"A:9"}));
    }

    // The bound holds on every path that changes a line's quantity: the product's stock, or
    // 9,999 when the catalogue does not know it.
    void boundOnEveryPath_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("the stock") << "10" << qint64(10);
        QTest::newRow("no stock") << "0" << qint64(9999);
        QTest::newRow("stock not a number") << "x" << qint64(9999);
    }

    void boundOnEveryPath()
    {
        QFETCH(QString, stock);
        QFETCH(qint64, bound);
        const QString most = QString::number(bound);
        ServerRow line = cart::newLine(product("A", "100", stock));
        // Starting from the bound, every path that would add a piece is refused and leaves qt
        // unchanged, while setQuantity accepts exactly the bound but not one more.
        QCOMPARE(cart::quantityBound(line), bound);
        line.insert("qt", most);
        QCOMPARE(cart::piecesLeft(line), 0);
        QVERIFY(!cart::raiseQuantity(line).ok());
        QVERIFY(!cart::addQuantity(line, u"1").ok());
        QCOMPARE(line.value(u"qt"), most);
        Cart scanned{line};
        QVERIFY(!cart::addByBarcode(scanned, product("A", "100", stock)).ok());
        QCOMPARE(scanned[0].value(u"qt"), most);
        QVERIFY(!cart::setQuantity(line, QString::number(bound + 1)).ok());
        QVERIFY(cart::setQuantity(line, most).ok());

        // Two lines of one product joined by a size change hold no more than the bound.
        Cart sized{line, line};
        sized[0].insert("taille", "M");
        sized[1].insert("taille", "L");
        sized[1].insert("qt", "1");
        QVERIFY(!cart::changeSize(sized, 1, "M"));
        QCOMPARE(sized.size(), 2);
        QCOMPARE(sized[1].value(u"taille"), "L");
        sized[0].insert("qt", QString::number(bound - 1));
        QVERIFY(cart::changeSize(sized, 1, "M"));
        QCOMPARE(sized.size(), 1);
        QCOMPARE(sized[0].value(u"qt"), most);
    }

    void priceChange_data()
    {
        QTest::addColumn<QString>("prixg");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("prixt");
        QTest::addColumn<QString>("priixbini");
        const int changed = int(cart::PriceChange::Changed);
        const int refused = int(cart::PriceChange::Refused);
        const int unchecked = int(cart::PriceChange::Unchecked);
        QTest::newRow("above purchase") << "60"
                                        << "80" << changed << "80"
                                        << "20";
        QTest::newRow("equal to purchase") << "60"
                                           << "60" << changed << "60"
                                           << "0";
        QTest::newRow("below purchase") << "60"
                                        << "59" << refused << "100"
                                        << "40";
        QTest::newRow("empty") << "60"
                               << "" << refused << "100"
                               << "40";
        QTest::newRow("purchase not a number") << "6x"
                                               << "80" << unchecked << "100"
                                               << "40";
    }

    void priceChange()
    {
        QFETCH(QString, prixg);
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(QString, prixt);
        QFETCH(QString, priixbini);
        ServerRow line = cart::newLine(product("A"));
        line.insert("prixg", prixg);
        // changePrice accepts a price at or above the purchase price prixg and sets priixbini to
        // the margin: 80 − 60 = 20 and 60 − 60 = 0. A lower or empty price is Refused, and a prixg
        // that does not parse gives Unchecked; both leave prixt 100 and priixbini 40 from the
        // catalogue row.
        QCOMPARE(int(cart::changePrice(line, typed)), outcome);
        QCOMPARE(line.value(u"prixt"), prixt);
        QCOMPARE(line.value(u"priixbini"), priixbini);
    }

    // The second counter's quantity dialog sets the quantity outright.
    void typedQuantity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after"); // empty: refused, line unchanged
        QTest::newRow("zero keeps the line") << "0"
                                             << "0";
        QTest::newRow("whole") << "7"
                               << "7";
        QTest::newRow("negative") << "-2"
                                  << "";
        QTest::newRow("not a number") << "abc"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("decimal") << "1.5"
                                 << "";
    }

    void typedQuantity()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Cart cart{cart::newLine(product("A", "150"))};
        cart[0].insert("qt", "2");
        // setQuantity replaces the quantity with any whole number from zero up; zero keeps the
        // line in the cart with a zero amount, and a refused entry leaves qt at 2.
        QCOMPARE(cart::setQuantity(cart[0], typed).ok(), !after.isEmpty());
        QCOMPARE(cart.size(), 1);
        QCOMPARE(cart[0].value(u"qt"), after.isEmpty() ? "2" : after);
        if (after == "0")
            QCOMPARE(cart::data(cart).total, 0);
    }

    // The second counter moves its kept total by the line's amounts rather than summing.
    void keptTotal()
    {
        Cart cart{cart::newLine(product("A", "150")), cart::newLine(product("B", "20"))};
        cart[0].insert("qt", "2");
        // 150 to 180 on a quantity of 2 raises the total by 60, whatever the base.
        const cart::KeptPriceChange raised = cart::changePrice(cart[0], u"180", 1000);
        QCOMPARE(int(raised.change), int(cart::PriceChange::Changed));
        QCOMPARE(raised.total, 1060);
        // A refused price returns the kept total unchanged and leaves the 180 set by the previous
        // call.
        const cart::KeptPriceChange refused = cart::changePrice(cart[0], u"59", 1060);
        QCOMPARE(int(refused.change), int(cart::PriceChange::Refused));
        QCOMPARE(refused.total, 1060);
        QCOMPARE(cart[0].value(u"prixt"), "180");

        // Deleting takes the line's amount off; the last line leaves 0 even when the kept
        // total says otherwise.
        QCOMPARE(cart::removeLine(cart, 0, 1060).value(), 700);
        QCOMPARE(quantities(cart), QStringList({"B:1"}));
        // The last line gives 0 rather than 700 − 20 = 680, and for over the 100 − 500 that would
        // go negative is also returned as 0.
        QCOMPARE(cart::removeLine(cart, 0, 700).value(), 0);
        QVERIFY(cart.isEmpty());
        Cart over{cart::newLine(product("C", "500"))};
        QCOMPARE(cart::removeLine(over, 0, 100).value(), 0);

        // A line that does not parse is neither removed nor repriced.
        Cart bad{cart::newLine(product("D", "1x"))};
        QVERIFY(!cart::removeLine(bad, 0, 10).ok());
        QCOMPARE(bad.size(), 1);
        QCOMPARE(int(cart::changePrice(bad[0], u"90", 10).change),
                 int(cart::PriceChange::Unchecked));
        QCOMPARE(bad[0].value(u"prixt"), "1x");
    }

    void offeredPrice()
    {
        ServerRow line = product("A");
        // offeredPrice reads prixt2 as a whole number and gives it back as plain digits, so "090"
        // becomes "90", while a decimal is refused.
        QCOMPARE(cart::offeredPrice(line).value(), "90");
        line.insert("prixt2", "090");
        QCOMPARE(cart::offeredPrice(line).value(), "90");
        line.insert("prixt2", "9.5");
        QVERIFY(!cart::offeredPrice(line).ok());
    }

    void totalStopsAtABadLine()
    {
        Cart cart{cart::newLine(product("A", "150")), cart::newLine(product("B", "20")),
                  cart::newLine(product("C", "abc")), cart::newLine(product("D", "1000"))};
        cart[0].insert("qt", "2");
        // data stops at the first line that does not parse: 150 × 2 + 20 = 320 from the two lines
        // before "abc", D's 1000 is never added, and error is set.
        const cart::Total total = cart::data(cart);
        QCOMPARE(total.total, 320);
        QCOMPARE(total.element.size(), 2);
        QVERIFY(!total.error.isEmpty());
        // lineAmountText gives an empty string for the unparsable line, and paidText shows the
        // paid value of 0 with one decimal.
        QCOMPARE(cart::lineAmountText(cart[2]), QString());
        QCOMPARE(cart::paidText(cart[0]), "0.0");
    }
};

// Runs without a GUI application, as none of these cases uses a widget.
QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
