/*
 * Checks the stock and expiry rules in alertrules. soldCounts pairs each catalogue row with its
 * number of sale lines, and lowStock and lastPiece compare stock less that count against a
 * threshold or against one. expiringAhead and expiredBack select rows whose expiry date is a given
 * number of months from today. Catalogue and sales are built from ServerRow helpers, and results
 * are compared as codebar lists in catalogue order.
 */
#include "records/alertrules.h"

#include "logcapture.h"

#include <QTest>

#include <limits>

using namespace shop;
using namespace shop::alerts;
using namespace Qt::StringLiterals;

using Months = std::optional<qint64>;
// Registered so optional month counts and rows can be data columns; Months() is the unset case.
Q_DECLARE_METATYPE(Months)
Q_DECLARE_METATYPE(shop::ServerRow)

namespace {

ServerRow product(const QString& codebar, const QString& stock, const QString& exp = {})
{
    // The codebar doubles as idd, and the name is "p" followed by the codebar, so rows differ only
    // by codebar, stock and exp.
    return {{u"idd"_s, codebar},   {u"codebar"_s, codebar}, {u"nomproduit"_s, u"p"_s + codebar},
            {u"stock"_s, stock},   {u"exp"_s, exp},         {u"prixt"_s, u"200"_s},
            {u"etat"_s, u"treu"_s}};
}

ServerRow line(const QString& codebar, const QString& qt = u"1"_s, const QString& etat = u"treu"_s)
{
    // By default a line sells quantity 1 with etat "treu".
    return {{u"codebar"_s, codebar}, {u"qt"_s, qt}, {u"etat"_s, etat}, {u"retour"_s, u"0"_s}};
}

// count lines of codebar, with the other fields given for the first one.
QList<ServerRow> lines(const QString& codebar, int count, const QString& firstQt = u"1"_s)
{
    QList<ServerRow> out;
    for (int i = 0; i < count; ++i)
        out.append(line(codebar, i == 0 ? firstQt : u"1"_s, i % 2 ? u"false"_s : u"treu"_s));
    return out;
}

QStringList codes(const QList<ServerRow>& rows)
{
    QStringList out;
    for (const ServerRow& row : rows)
        out.append(row.value(u"codebar"));
    return out;
}

} // namespace

class TestAlertRules : public QObject
{
    Q_OBJECT

private slots:
    void lowStock_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("sold");
        QTest::addColumn<QString>("firstQt");
        QTest::addColumn<Months>("threshold");
        QTest::addColumn<bool>("selected");
        // Stock 10 less 7 lines leaves 3, which is at or below the threshold 3.
        QTest::newRow("3 left, threshold 3") << u"10"_s << 7 << u"1"_s << Months(3) << true;
        QTest::newRow("4 left, threshold 3") << u"10"_s << 6 << u"1"_s << Months(3) << false;
        // Selling more than the stock leaves -2, which is still low.
        QTest::newRow("oversold") << u"10"_s << 12 << u"1"_s << Months(3) << true;
        // Counting units would leave 0 and select it.
        QTest::newRow("a line of qt 5 counts one") << u"10"_s << 6 << u"5"_s << Months(3) << false;
        // With no threshold nothing is low, not even a product with 0 left.
        QTest::newRow("threshold unset") << u"10"_s << 10 << u"1"_s << Months() << false;
        QTest::newRow("negative threshold") << u"10"_s << 10 << u"1"_s << Months(-1) << false;
        // The stock text is trimmed before it is parsed: " 4 " less 1 line leaves 3.
        QTest::newRow("stock with spaces") << u" 4 "_s << 1 << u"1"_s << Months(3) << true;
    }
    void lowStock()
    {
        QFETCH(QString, stock);
        QFETCH(int, sold);
        QFETCH(QString, firstQt);
        QFETCH(Months, threshold);
        QFETCH(bool, selected);
        // Lines of another product, before and after, never count for this one.
        QList<ServerRow> sales = lines(u"99"_s, 3);
        sales += lines(u"613"_s, sold, firstQt);
        // "6130" begins with "613", so this checks that codebars must match exactly, not by
        // prefix.
        sales += lines(u"6130"_s, 4);
        const QList<ServerRow> catalogue = {product(u"613"_s, stock)};
        QCOMPARE(codes(alerts::lowStock(catalogue, soldCounts(catalogue, sales), threshold)),
                 selected ? QStringList{u"613"_s} : QStringList{});
    }

    // A row whose stock is not whole is skipped and said on the console; the rows after it
    // are still checked, by both stock rules.
    void badStockSkipsOnlyItsRow_data()
    {
        QTest::addColumn<ServerRow>("bad");
        QTest::newRow("letters") << product(u"2"_s, u"x"_s);
        // "4.0" is a number but not a whole one, so it is refused.
        QTest::newRow("real") << product(u"2"_s, u"4.0"_s);
        QTest::newRow("empty") << product(u"2"_s, u""_s);
        // Too large for an integer, so it is refused like text.
        QTest::newRow("too large") << product(u"2"_s, u"99999999999999999999"_s);
        QTest::newRow("missing") << ServerRow{{u"codebar"_s, u"2"_s}};
        ServerRow number{{u"codebar"_s, u"2"_s}};
        // The field is present but not text.
        number.insertNonText(u"stock"_s);
        QTest::newRow("not text") << number;
    }
    void badStockSkipsOnlyItsRow()
    {
        QFETCH(ServerRow, bad);
        // Rows 1 and 3 have stock 2 and one sale each, leaving 1: low for threshold 3 and also a
        // last piece.
        const QList<ServerRow> catalogue = {product(u"1"_s, u"2"_s), bad, product(u"3"_s, u"2"_s)};
        const SoldCounts sold = soldCounts(catalogue, lines(u"1"_s, 1) + lines(u"3"_s, 1));
        // Cleared so only the messages of the two calls below are counted.
        testing::capturedLog().clear();
        testing::startLogCapture();
        const QStringList low = codes(alerts::lowStock(catalogue, sold, 3));
        const QStringList last = codes(alerts::lastPiece(catalogue, sold));
        testing::stopLogCapture();
        QCOMPARE(low, (QStringList{u"1"_s, u"3"_s}));
        QCOMPARE(last, (QStringList{u"1"_s, u"3"_s}));
        // One "skipped" message per rule for the single bad row.
        QCOMPARE(testing::capturedLog().filter(u"skipped"_s).size(), 2);
    }

    void lastPiece_data()
    {
        QTest::addColumn<int>("sold");
        QTest::addColumn<bool>("selected");
        // Stock 4 less 3 leaves exactly one; two left or none left is not a last piece.
        QTest::newRow("one left") << 3 << true;
        QTest::newRow("two left") << 2 << false;
        QTest::newRow("none left") << 4 << false;
    }
    void lastPiece()
    {
        QFETCH(int, sold);
        QFETCH(bool, selected);
        const QList<ServerRow> catalogue = {product(u"7"_s, u"4"_s), product(u"8"_s, u"1"_s)};
        // Product 8 has sold nothing and has one piece: always selected.
        const QStringList expected = selected ? QStringList{u"7"_s, u"8"_s} : QStringList{u"8"_s};
        // Results keep catalogue order, so 7 comes before 8.
        QCOMPARE(codes(alerts::lastPiece(catalogue, soldCounts(catalogue, lines(u"7"_s, sold)))),
                 expected);
    }

    // The counts made in one pass give what a pass over every line for each row gives.
    void soldCountsMatchThePerRowPass()
    {
        // "A", "a" and " A" are kept apart: matching is case- and space-sensitive.
        QList<ServerRow> sales = lines(u"A"_s, 3) + lines(u"B"_s, 1) + lines(u"a"_s, 2);
        sales.append(ServerRow{{u"qt"_s, u"1"_s}}); // no codebar
        ServerRow numeric{{u"qt"_s, u"1"_s}};
        numeric.insertNonText(u"codebar"_s);
        sales.append(numeric);
        // A line with an empty codebar matches only the catalogue row whose codebar is empty.
        sales.append(line(u""_s));
        sales += lines(u" A"_s, 1) + lines(u"D"_s, 2);
        QList<ServerRow> catalogue;
        // A repeated "A" must get the same count twice, and "C" has no sales.
        for (const QString& code : {u"A"_s, u"B"_s, u"a"_s, u" A"_s, u""_s, u"C"_s, u"A"_s})
            catalogue.append(product(code, u"1"_s));
        // A row with no codebar matches no line.
        catalogue.append(ServerRow{{u"stock"_s, u"1"_s}});
        const SoldCounts sold = soldCounts(catalogue, sales);
        // One count per catalogue row, duplicates included.
        QCOMPARE(sold.size(), catalogue.size());
        for (qsizetype i = 0; i < catalogue.size(); ++i) {
            qsizetype perRow = 0;
            const std::optional<QString> code = catalogue[i].text(u"codebar");
            for (const ServerRow& l : sales)
                perRow += code && l.text(u"codebar") == code;
            QCOMPARE(sold[i], perRow);
        }
    }

    void expiryAhead_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Months>("months");
        QTest::addColumn<QStringList>("selected"); // among the fixed expiry dates below
        const QDate nov5(2026, 11, 5);
        // Only the exact target date is selected: 5 Nov plus 2 months is 2027-01-05, and the days
        // on either side are not.
        QTest::newRow("5 Nov + 2") << nov5 << Months(2) << QStringList{u"2027-01-05"_s};
        QTest::newRow("5 Nov + 0") << nov5 << Months(0) << QStringList{u"2026-11-05"_s};
        QTest::newRow("5 Nov + 12") << nov5 << Months(12) << QStringList{u"2027-11-05"_s};
        QTest::newRow("5 Nov, unset") << nov5 << Months() << QStringList{};
        // 31 Jan plus 1 month has no valid day. Nothing is selected, not even the "2027-02-31"
        // text or a nearby real date.
        QTest::newRow("31 Jan + 1") << QDate(2027, 1, 31) << Months(1) << QStringList{};
        QTest::newRow("5 Jan + 24 (M + N = 25)")
            << QDate(2027, 1, 5) << Months(24) << QStringList{};
        QTest::newRow("5 Dec + 12 (M + N = 24)")
            << QDate(2026, 12, 5) << Months(12) << QStringList{u"2027-12-05"_s};
        QTest::newRow("5 Mar - 3 (M + N = 0)") << QDate(2027, 3, 5) << Months(-3) << QStringList{};
        // A negative N counts back: 5 Mar less 2 is 5 Jan of the same year.
        QTest::newRow("5 Mar - 2")
            << QDate(2027, 3, 5) << Months(-2) << QStringList{u"2027-01-05"_s};
        // Extreme month counts select nothing and must not overflow.
        QTest::newRow("largest N")
            << nov5 << Months(std::numeric_limits<qint64>::max()) << QStringList{};
        QTest::newRow("smallest N")
            << nov5 << Months(std::numeric_limits<qint64>::min()) << QStringList{};
    }
    void expiryAhead()
    {
        QFETCH(QDate, today);
        QFETCH(Months, months);
        QFETCH(QStringList, selected);
        QList<ServerRow> catalogue;
        const QStringList dates = {u"2027-01-04"_s, u"2027-01-05"_s,
                                   u"2027-01-06"_s, u"2026-01-05"_s,
                                   u"2026-11-05"_s, u"2027-11-05"_s,
                                   u"2027-12-05"_s, u"2027-02-28"_s,
                                   u"2027-02-31"_s, u"2027-03-03"_s,
                                   u"2027-13-05"_s, u"2027-00-05"_s,
                                   u"2027-1-5"_s,   u""_s};
        // Each row's codebar is its expiry text, so the selected codes are the matched dates.
        // Malformed texts such as "2027-1-5" or month 13 never match.
        for (const QString& exp : dates)
            catalogue.append(product(exp, u"5"_s, exp));
        // A row with no exp field is never selected.
        catalogue.append(ServerRow{{u"codebar"_s, u"no exp"_s}, {u"stock"_s, u"5"_s}});
        QCOMPARE(codes(expiringAhead(catalogue, today, months)), selected);
    }

    void expiryBack_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Months>("months");
        QTest::addColumn<QStringList>("selected");
        const QDate may5(2026, 5, 5);
        // 5 May less 2 months is 2026-03-05, so "a", "b" and "c" are selected and "old", a year
        // earlier, is not.
        QTest::newRow("5 May - 2") << may5 << Months(2) << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("5 May, unset") << may5 << Months() << QStringList{};
        QTest::newRow("5 May - 0") << may5 << Months(0) << QStringList{u"today"_s};
        // The year never changes: January less two is no month.
        QTest::newRow("5 Jan - 2") << QDate(2026, 1, 5) << Months(2) << QStringList{};
        // 31 Mar less 1 month has no valid day, and "feb" on the 28th is not chosen instead.
        QTest::newRow("31 Mar - 1") << QDate(2026, 3, 31) << Months(1) << QStringList{};
    }
    void expiryBack()
    {
        QFETCH(QDate, today);
        QFETCH(Months, months);
        QFETCH(QStringList, selected);
        const QList<ServerRow> catalogue = {
            product(u"a"_s, u"1"_s, u"2026-03-05"_s),  product(u"old"_s, u"1"_s, u"2025-03-05"_s),
            product(u"b"_s, u"1"_s, u"2026-03-05"_s),  product(u"today"_s, u"1"_s, u"2026-05-05"_s),
            product(u"c"_s, u"1"_s, u"2026-03-05"_s),  product(u"prev"_s, u"1"_s, u"2025-11-05"_s),
            product(u"feb"_s, u"1"_s, u"2026-02-28"_s)};
        QCOMPARE(codes(expiredBack(catalogue, today, months)), selected);
    }
};

QTEST_GUILESS_MAIN(TestAlertRules)
#include "tst_alertrules.moc"
