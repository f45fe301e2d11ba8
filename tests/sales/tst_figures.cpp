/*
 * Tests the pure figure functions the dashboard is built from: best and least sellers over unit
 * counts per barcode, period sums, credit owed, catalogue totals, column reading, month and year
 * bars, and the bar and money formats. Most of them return a Partial, a value with an error, and
 * stop at the first bad value while keeping what they had summed; the tests check both halves. The
 * seller and period functions are checked against referenceWalk, a plain row-by-row loop, on
 * random data. Column is checked against parseReal and parseWhole on a list of tricky texts.
 */
#include "records/numbers.h"
#include "sales/bars.h"
#include "sales/figures.h"
#include "sales/formats.h"
#include "widgets/language.h"

#include <QRandomGenerator>
#include <QTest>

using namespace shop;
using namespace shop::dash;

namespace {

// A lot with defaults: active, price 100, 2 in stock, prixg 60 and prixg2 70.
ServerRow lot(const QString& codebar, const QString& etat = "treu", const QString& prixt = "100",
              const QString& stock = "2")
{
    return ServerRow{{"codebar", codebar}, {"nomproduit", "P" + codebar},
                     {"etat", etat},       {"prixt", prixt},
                     {"prixg", "60"},      {"prixg2", "70"},
                     {"stock", stock}};
}

// A sale line of qt units at prixt 100 and prixbene 30. A retour other than "0" leaves it out.
ServerRow line(const QString& codebar, const QString& qt, const QString& retour = "0")
{
    return ServerRow{
        {"codebar", codebar}, {"qt", qt}, {"prixt", "100"}, {"prixbene", "30"}, {"retour", retour}};
}

// A line dated "yyyy-MM-dd", whose mois is its first seven characters, e.g. "2026-04-03" gives
// "2026-04".
ServerRow dayLine(const QString& date, const QString& prixt, const QString& qt,
                  const QString& verssement = "0", const QString& retour = "0")
{
    return ServerRow{{"date", date}, {"mois", date.left(7)},     {"prixt", prixt},
                     {"qt", qt},     {"verssement", verssement}, {"retour", retour}};
}

// The sellers as the catalogue × lines loop finds them, row by row: the reference the
// one-pass version must match, stop point included.
Seller referenceWalk(const QList<ServerRow>& catalogue, const QList<ServerRow>& lines, bool least,
                     bool* stopped)
{
    // The starting seller, returned as is for an empty catalogue.
    Seller seller{"No", 0};
    qint64 kept = 0;
    *stopped = false;
    bool taken = false;
    // For each catalogue row, sum the qt of its barcode's lines that have retour "0". A barcode
    // listed twice in the catalogue is summed again for each of its rows.
    for (const ServerRow& row : catalogue) {
        qint64 count = 0;
        for (const ServerRow& l : lines) {
            if (l.value(u"codebar") != row.value(u"codebar") || l.value(u"retour") != "0")
                continue;
            // Only lines of the row being looked at are parsed, so a bad qt on a returned line or
            // on a line of no catalogue row never stops the walk.
            const Result<qint64> qt = parseWhole(l.value(u"qt"));
            if (!qt) {
                *stopped = true;
                // The walk ends with the name found so far and the units kept so far, and stopped
                // set.
                seller.units = kept;
                return seller;
            }
            count += *qt;
        }
        // The least seller is one that sold; until one did, the row looked at stands.
        if (least ? (count > 0 && (!taken || kept >= count)) : count >= kept) {
            kept = count;
            seller.name = row.value(u"nomproduit");
            taken = true;
        } else if (least && !taken) {
            seller.name = row.value(u"nomproduit");
        }
    }
    seller.units = kept;
    return seller;
}

} // namespace

class TestFigures : public QObject
{
    Q_OBJECT
private slots:
    void sellers_data()
    {
        QTest::addColumn<QList<ServerRow>>("catalogue");
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<QString>("best");
        QTest::addColumn<QString>("least");
        const QList<ServerRow> abc = {lot("A"), lot("B"), lot("C")};
        const QList<ServerRow> sold = {line("B", "5"), line("C", "3")};
        // Each row gives the catalogue, the lines and the best and least names expected, with "No"
        // as the starting seller.
        QTest::newRow("A none, B 5, C 3") << abc << sold << "PB"
                                          << "PC";
        // A product with no sale is not the least seller of a month in which others sold.
        QTest::newRow("B 5, C 3, A none")
            << QList<ServerRow>{lot("B"), lot("C"), lot("A")} << sold << "PB"
            << "PC";
        // Several products sold, the best one after an unsold row: the least is another.
        QTest::newRow("best after an unsold row")
            << QList<ServerRow>{lot("A"), lot("B"), lot("C"), lot("D")}
            << QList<ServerRow>{line("A", "2"), line("B", "1"), line("D", "7")} << "PD"
            << "PB";
        // B sells 2 + 2 = 4, tying A's 4, so best goes to B, the later row. Least is C's 1.
        QTest::newRow("tie goes to the later row")
            << abc
            << QList<ServerRow>{line("A", "4"), line("B", "2"), line("B", "2"), line("C", "1")}
            << "PB"
            << "PC";
        // With no line, every count is 0, so both sellers end on the last row, C.
        QTest::newRow("no sale: the last row") << abc << QList<ServerRow>{} << "PC"
                                               << "PC";
        // etat does not matter to sellers: the inactive B with 9 is best, and least too, since A
        // sold nothing.
        QTest::newRow("inactive row still sells") << QList<ServerRow>{lot("A"), lot("B", "false")}
                                                  << QList<ServerRow>{line("B", "9")} << "PB"
                                                  << "PB";
        // B's sale and its return both carry retour 100, so only A's 1 counts.
        QTest::newRow("returned sale counts nothing")
            << QList<ServerRow>{lot("A"), lot("B")}
            << QList<ServerRow>{line("A", "1"), line("B", "3", "100"), line("B", "-3", "100")}
            << "PA"
            << "PA";
        // Z's 50 matches no catalogue row and is not counted.
        QTest::newRow("line of no catalogue row")
            << QList<ServerRow>{lot("A"), lot("B")}
            << QList<ServerRow>{line("Z", "50"), line("A", "1")} << "PA"
            << "PA";
    }

    void sellers()
    {
        QFETCH(QList<ServerRow>, catalogue);
        QFETCH(QList<ServerRow>, lines);
        QFETCH(QString, best);
        QFETCH(QString, least);
        // The units per barcode are counted once and shared by both sellers.
        const Units units = unitsByBarcode(lines);
        QCOMPARE(bestSeller(catalogue, units, {"No", 0}).value.name, best);
        QCOMPARE(leastSeller(catalogue, units, {"No", 0}).value.name, least);
    }

    void emptyCatalogueKeepsTheNames()
    {
        const Units units = unitsByBarcode({line("A", "3")});
        // With no catalogue row, each seller keeps the starting name it was given.
        QCOMPARE(bestSeller({}, units, {"fff", 0}).value.name, QStringLiteral("fff"));
        QCOMPARE(leastSeller({}, units, {"No", 0}).value.name, QStringLiteral("No"));
    }

    // Bad values anywhere: the one-pass sellers stop where the row-by-row loop stops and keep
    // what it had found, and the period sums stop where the plain sums stop.
    void periodPassMatchesTheRowByRowLoops()
    {
        // A fixed seed makes the 300 rounds repeatable.
        QRandomGenerator random(22);
        for (int round = 0; round < 300; ++round) {
            QList<ServerRow> catalogue;
            // Each round has 1 to 7 lots with barcodes 0 to 9, so a barcode may repeat. Lines use
            // barcodes 0 to 11, so some match no lot.
            const int products = random.bounded(1, 8);
            for (int p = 0; p < products; ++p)
                catalogue << lot(QString::number(random.bounded(10)));
            QList<ServerRow> lines;
            const int count = random.bounded(0, 25);
            for (int n = 0; n < count; ++n) {
                // pick 0 gives the decimal qt "2.5", pick 1 a line marked returned and pick 2 a
                // price "x". Every other pick gives a qt from 0 to 5.
                const int pick = random.bounded(40);
                const QString qt = pick == 0 ? QStringLiteral("2.5") : QString::number(pick % 6);
                // A line taken back on its own day (its mark only) counts nothing there.
                lines << line(QString::number(random.bounded(12)), qt,
                              QString::number(pick == 1 ? 100 : 0));
                if (pick == 2)
                    lines.last().insert("prixt", "x");
            }
            const Units units = unitsByBarcode(lines);
            // The one-pass period sums are the plain sums of the same lines.
            const PeriodFigures period = periodFigures(lines);
            // These are the sums of prixbene × qt and prixt × qt, with returned lines left out;
            // value and error must both match.
            const auto sums = sumProducts(lines, {{"prixbene", "qt"}, {"prixt", "qt"}}, true);
            QCOMPARE(period.sums.value, sums.value);
            QCOMPARE(period.sums.error, sums.error);
            for (const bool least : {false, true}) {
                bool stopped = false;
                const Seller expected = referenceWalk(catalogue, lines, least, &stopped);
                const Partial<Seller> found = least ? leastSeller(catalogue, units, {"No", 0})
                                                    : bestSeller(catalogue, units, {"No", 0});
                QCOMPARE(found.value.name, expected.name);
                QCOMPARE(found.value.units, expected.units);
                // ok() is false exactly when the reference walk stopped.
                QCOMPARE(!found.ok(), stopped);
            }
        }
    }

    void creditOwedSums()
    {
        const QList<ServerRow> credits = {{{"prixt", "1000"}, {"cridii", "400"}},
                                          {{"prixt", "500"}, {"cridii", "500"}}};
        // (1000 − 400) + (500 − 500) = 600, and the overpaid row below adds 100 − 150 = −50.
        QCOMPARE(creditOwed(credits).value, 600);
        // An overpaid row lowers the sum; a decimal stops it at that row.
        QCOMPARE(
            creditOwed(credits + QList<ServerRow>{{{"prixt", "100"}, {"cridii", "150"}}}).value,
            550);
        // The first row gives 600, the second's "1.5" stops the sum, and the third row is never
        // added.
        const Partial<qint64> bad = creditOwed(
            QList<ServerRow>{credits[0], {{"prixt", "1.5"}, {"cridii", "0"}}, credits[0]});
        QCOMPARE(bad.value, 600);
        QVERIFY(!bad.ok());
    }

    void catalogueFiguresCountActiveRowsBeforeTheirPrices()
    {
        // A is active at 100 × 2, B inactive, C active at 10 × 3.
        const auto figures =
            catalogueFigures({lot("A"), lot("B", "false"), lot("C", "treu", "10", "3")});
        QVERIFY(figures.ok());
        QCOMPARE(figures.value.nbproduit, 2);
        // 100 × 2 + 10 × 3 = 230. The 5 active units give 60 × 5 = 300 and 70 × 5 = 350.
        QCOMPARE(figures.value.totalstock, 230.0);
        QCOMPARE(figures.value.grosstock, 300.0);
        QCOMPARE(figures.value.grosstock2, 350.0);

        // B's "abc" price stops the sums after B is counted, so nbproduit is 2 while totalstock
        // holds only A's 200; C is never reached.
        const auto bad = catalogueFigures({lot("A"), lot("B", "treu", "abc"), lot("C")});
        QVERIFY(!bad.ok());
        QCOMPARE(bad.error, QStringLiteral("Invalid double"));
        QCOMPARE(bad.value.nbproduit, 2);
        QCOMPARE(bad.value.totalstock, 200.0);
    }

    void sumsStopAtABadValueAndLeaveReturnsOut()
    {
        // Each key pair sums the product of its two columns over the lines.
        const QList<ProductKeys> keys = {{"prixbene", "qt"}, {"prixt", "qt"}};
        // 100 × 1 sold, then returned: the sold line marked and its return line both count 0.
        const QList<ServerRow> returned = {line("A", "1", "100"), line("A", "-1", "100")};
        // With true, lines whose retour is not "0" count nothing, so both sums stay 0 for the
        // returned pair.
        const auto none = sumProducts(returned, keys, true);
        QVERIFY(none.ok());
        QCOMPARE(none.value, (QList<double>{0, 0}));
        QCOMPARE(unitsByBarcode(returned).soldOf(u"A"), 0);

        // A adds 30 × 2 = 60 and 200, and B's qt 1.5 adds 45 and 150, giving 105 and 350. C's "x"
        // stops the sums, and D is never added.
        const auto sums = sumProducts(
            {line("A", "2"), line("B", "1.5"), line("C", "x"), line("D", "1")}, keys, true);
        QCOMPARE(sums.value, (QList<double>{105, 350}));
        QCOMPARE(sums.error, QStringLiteral("Invalid double"));
        // Lots have no `retour`: read whole.
        QCOMPARE(
            sumProducts({{{"priixbini", "4"}, {"stock", "2.5"}}}, {{"priixbini", "stock"}}, false)
                .value,
            QList<double>{10});
    }

    // The columns read common texts directly: every text must read as the strict parsers
    // read it.
    void columnsReadLikeTheStrictParsers()
    {
        // The texts cover signs, leading zeros, decimals, long digit strings, spaces, exponents, a
        // comma, the largest qint64 and non-Latin digits. For each, Column and the parsers must
        // agree on success and on the value.
        const QStringList texts = {"150",
                                   "-3",
                                   "0",
                                   "-0",
                                   "0012",
                                   "133.5",
                                   "0.1",
                                   "-2.25",
                                   "123456789012345",
                                   "1234567890123456",
                                   "99999999999999.9",
                                   "1.",
                                   ".5",
                                   " 7",
                                   "7 ",
                                   "1e3",
                                   "+4",
                                   "--1",
                                   "1.2.3",
                                   "",
                                   "-",
                                   "1,5",
                                   "abc",
                                   "9223372036854775807",
                                   "12abc",
                                   "١٢"};
        for (const QString& text : texts) {
            const ServerRow row{{"v", text}};
            Column column("v");
            const Result<double> real = column.real(row);
            const Result<double> strictReal = parseReal(text);
            QCOMPARE(real.ok(), strictReal.ok());
            if (real.ok())
                QCOMPARE(*real, *strictReal);
            const Result<qint64> whole = column.whole(row);
            const Result<qint64> strictWhole = parseWhole(text);
            QCOMPARE(whole.ok(), strictWhole.ok());
            if (whole.ok())
                QCOMPARE(*whole, *strictWhole);
        }
        Column missing("v");
        // A row without the column fails as real with "Invalid double".
        QCOMPARE(missing.real(ServerRow{{"w", "1"}}).error(), QStringLiteral("Invalid double"));

        // Rows whose keys come in another order, or without the key, are still read right.
        Column b("b");
        // The same Column reads rows whose keys come in either order, and a row without its key.
        const ServerRow ab{{"a", "1"}, {"b", "2"}}, ba{{"b", "3"}, {"a", "4"}}, a{{"a", "5"}};
        QCOMPARE(*b.whole(ab), 2);
        QCOMPARE(*b.whole(ba), 3);
        // in() is false for a row without the key.
        QVERIFY(!b.in(a));
        // Reading ab again after the keyless row still gives 2: rows read before do not change the
        // result.
        QCOMPARE(*b.whole(ab), 2);
    }

    void bars_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<bool>("year");
        QTest::addColumn<QList<qint64>>("amounts"); // every bar, in order
        // days(set, count) builds count zeros, with each (day, amount) placed at index day − 1.
        const auto days = [](std::initializer_list<std::pair<int, qint64>> set, int count = 31) {
            QList<qint64> out(count, 0);
            for (const auto& [n, amount] : set)
                out[n - 1] = amount;
            return out;
        };
        // Today is 2026-04-15: a month of 30 days.
        QTest::newRow("150 x 2") << QList<ServerRow>{dayLine("2026-04-03", "150", "2")} << false
                                 << days({{3, 300}});
        // A line on credit counts what was paid, as every screen counts it.
        QTest::newRow("on credit, 200 paid")
            << QList<ServerRow>{dayLine("2026-04-03", "150", "2", "200")} << false
            << days({{3, 200}});
        // With cridi 150 and nothing paid, day 3's bar stays 0.
        QTest::newRow("on credit, nothing paid") << QList<ServerRow>{[] {
            ServerRow owed = dayLine("2026-04-03", "150", "2");
            owed.insert("cridi", "150");
            return owed;
        }()} << false << days({});
        // Its bar stands below the axis, as its total counts it.
        QTest::newRow("negative day keeps its sum")
            << QList<ServerRow>{dayLine("2026-04-05", "100", "1"),
                                dayLine("2026-04-05", "-300", "1")}
            << false << days({{5, -200}});
        // Month bars run to 31 even in April, so a line dated the 31st fills the last bar.
        QTest::newRow("day 31 of April")
            << QList<ServerRow>{dayLine("2026-04-31", "5", "1"), dayLine("2026-04-30", "7", "1")}
            << false << days({{30, 7}, {31, 5}});
        // "9.5" stops the bars at day 10, so bars 1 to 9 are kept, day 2 holding 10, and day 12 is
        // never read.
        QTest::newRow("decimal on the 10th")
            << QList<ServerRow>{dayLine("2026-04-02", "10", "1"), dayLine("2026-04-10", "9.5", "1"),
                                dayLine("2026-04-12", "10", "1")}
            << false << days({{2, 10}}).mid(0, 9);
        // The sale and its return are both marked retour 100, so day 8 gets nothing.
        QTest::newRow("returned day sale")
            << QList<ServerRow>{dayLine("2026-04-08", "100", "1", "0", "100"),
                                dayLine("2026-04-08", "-100", "1", "0", "100")}
            << false << days({});
        // The 2025 line is skipped before its "abc" is read. January gets 40 × 2 = 80, and March's
        // "abc" leaves only January and February.
        QTest::newRow("other year ignored, bad month stops")
            << QList<ServerRow>{dayLine("2025-03-01", "abc", "1"), dayLine("2026-01-20", "40", "2"),
                                dayLine("2026-03-21", "abc", "1")}
            << true << QList<qint64>{80, 0};
        // verssement 4 on the December line gives a bar of 4, not 1 × 1.
        QTest::newRow("year bars")
            << QList<ServerRow>{dayLine("2025-03-01", "100", "1"), dayLine("2026-03-20", "40", "2"),
                                dayLine("2026-12-01", "1", "1", "4")}
            << true << days({{3, 80}, {12, 4}}, 12);
        // 9223372036854775807 × 2 does not fit in qint64, so the bars stop before May: January to
        // April, with February's 9.
        QTest::newRow("amount leaving 64 bits")
            << QList<ServerRow>{dayLine("2026-02-01", "9", "1"),
                                dayLine("2026-05-01", "9223372036854775807", "2")}
            << true << days({{2, 9}}, 12).mid(0, 4);
    }

    void bars()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(bool, year);
        QFETCH(QList<qint64>, amounts);
        const QDate today(2026, 4, 15);
        const Partial<QList<salery>> bars = year ? yearBars(lines, today) : monthBars(lines, today);
        QList<qint64> found;
        for (qsizetype i = 0; i < bars.value.size(); ++i) {
            // Every bar is labelled with its number, counting from 1.
            QCOMPARE(bars.value[i].label, QString::number(i + 1));
            found << bars.value[i].amount;
        }
        QCOMPARE(found, amounts);
        // ok() holds only when every bar of the period came back: 12 for a year, 31 for a month.
        QCOMPARE(bars.ok(), amounts.size() == (year ? 12 : 31));
    }

    void formats_data()
    {
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("whole");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("label");
        // barFraction reads 0 of 0 as full, holds a part above its whole at 1, and gives 0 for a
        // negative part or divisor.
        QTest::newRow("0/0 full") << 0.0 << 0.0 << 1.0 << "0.0 DA / 0.0 DA";
        QTest::newRow("quarter") << 250.0 << 1000.0 << 0.25 << "250.0 DA / 1000.0 DA";
        QTest::newRow("over full") << 300.0 << 200.0 << 1.0 << "300.0 DA / 200.0 DA";
        QTest::newRow("negative empty") << -50.0 << 100.0 << 0.0 << "-50.0 DA / 100.0 DA";
        QTest::newRow("x/0 full") << 5.0 << 0.0 << 1.0 << "5.0 DA / 0.0 DA";
        QTest::newRow("negative divisor") << 5.0 << -10.0 << 0.0 << "5.0 DA / -10.0 DA";
    }

    void formats()
    {
        QFETCH(double, part);
        QFETCH(double, whole);
        QFETCH(double, fraction);
        QFETCH(QString, label);
        QCOMPARE(barFraction(part, whole), fraction);
        // barLabel writes part and whole with one decimal, the separator between them, and " DA"
        // after the whole.
        QCOMPARE(barLabel(part, whole, " DA / "), label);
    }

    void moneyFigures()
    {
        // Two decimals, with the language's currency sign right after the number.
        QCOMPARE("Total: " + moneyFigure(150, Language::french()),
                 QStringLiteral("Total: 150.00DA"));
        QCOMPARE(moneyFigure(-12.5, Language::french()), QStringLiteral("-12.50DA"));
        QCOMPARE(moneyFigure(3, Language::arabic()), QStringLiteral("3.00دج"));
        // The closing " DA" is added whatever the separator.
        QCOMPARE(barLabel(300, 200, " DA /"), QStringLiteral("300.0 DA /200.0 DA"));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
