#include "records/flatjson.h"
#include "sales/lineedits.h"
#include "sales/salehistory.h"
#include "sales/salehistoryrows.h"
#include "widgets/language.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <random>

using namespace shop;
using namespace shop::history;

namespace {

// A sale line of `date` with the keys the period search reads.
ServerRow line(const QString& date, const QString& prixt, const QString& qt,
               const QString& verssement = QStringLiteral("0"),
               const QString& cridi = QStringLiteral("0"),
               const QString& retour = QStringLiteral("0"))
{
    return {{"idd", "1"},
            {"nomproduit", "Stylo"},
            {"codebar", "A"},
            {"date", date},
            {"mois", date.left(7)},
            {"yearr", date.left(4)},
            {"prixt", prixt},
            {"qt", qt},
            {"prixg", "100"},
            {"prixg2", "90"},
            {"prixbene", "50"},
            {"prixbene2", "60"},
            {"verssement", verssement},
            {"cridi", cridi},
            {"retour", retour}};
}

ServerRow with(ServerRow row, const QString& key, const QString& value)
{
    row.insert(key, value);
    return row;
}

ServerRow credit(const QString& date, const QString& prixt, const QString& cridii)
{
    return {{"date", date},
            {"mois", date.left(7)},
            {"year", date.left(4)},
            {"prixt", prixt},
            {"cridii", cridii}};
}

ServerRow product(const QString& name, const QString& codebar, const QString& qt)
{
    return {{"nomproduit", name}, {"codebar", codebar}, {"qt", qt}, {"prixt", "10"}};
}

// Best seller as the rule states it: the last shown row (a line of the period) of the
// largest count above 0, one sum over the shown rows per row; lines of no product (no
// barcode, or "0") are not ranked.
dash::Seller literalBestSeller(const QList<ServerRow>& lines, const QList<ServerRow>& shown)
{
    (void)lines;
    dash::Seller best{QString(), 0};
    for (const ServerRow& l : shown) {
        const QString code = l.value(u"codebar").trimmed();
        if (code.isEmpty() || code == u"0")
            continue;
        qint64 candidate = 0;
        for (const ServerRow& s : shown) {
            if (s.value(u"codebar") == l.value(u"codebar"))
                candidate += s.value(u"qt").toLongLong();
        }
        if (candidate > 0 && candidate >= best.units)
            best = {l.value(u"nomproduit"), candidate};
    }
    return best;
}

// The same rows as a decoded answer read in pieces of `pieceSize` rows (one chunk each), a
// text equal to the row above's shared as the decoder shares it.
QList<ServerRow> decoded(const QList<ServerRow>& rows, qsizetype pieceSize)
{
    QList<RowStoreBuilder> pieces;
    QList<QByteArray> raws; // the tokens the builders remember
    for (qsizetype first = 0; first < rows.size(); first += pieceSize) {
        RowStoreBuilder& piece = pieces.emplace_back();
        for (qsizetype r = first; r < std::min(rows.size(), first + pieceSize); ++r) {
            piece.beginRow();
            for (const QString& key : rows[r].keys()) {
                const qsizetype column = piece.columnOf(key);
                if (!rows[r].isText(key)) {
                    piece.setNotText(column);
                    continue;
                }
                raws.append(rows[r].value(key).toUtf8());
                if (!piece.setSameAsPrevious(column, raws.last()))
                    piece.setText(column, rows[r].value(key));
                piece.notePrevious(column, raws.last());
            }
            piece.endRow();
        }
    }
    return rowsOf(RowStoreBuilder::join(pieces));
}

} // namespace

class TestSaleHistory : public QObject
{
    Q_OBJECT
private slots:
    void periodFindsItsLines_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("found");
        QTest::newRow("day") << "1998-09-21" << 1;
        QTest::newRow("month") << "1998-09" << 2;
        QTest::newRow("year") << "1998" << 3;
        QTest::newRow("month without its zero") << "1998-9" << 0;
        QTest::newRow("another year") << "1999" << 0;
    }
    void periodFindsItsLines()
    {
        QFETCH(QString, period);
        QFETCH(int, found);
        const QList<ServerRow> lines{line("1998-09-21", "10", "1"), line("1998-09-22", "10", "1"),
                                     line("1998-10-01", "10", "1"), line("2000-09-21", "10", "1")};
        const PeriodResult result = periodSearch(lines, {}, period);
        QVERIFY(result.ok());
        QCOMPARE(result.lines.size(), found);
        QCOMPARE(result.figures.sales, 10.0 * found);
    }

    void periodSums_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<PeriodFigures>("expected");
        const QString day = QStringLiteral("2024-03-05");
        // profit 50, avg profit 60, wholesale 100, avg wholesale 90 per unit
        QTest::newRow("cash sale counts price × qt")
            << QList<ServerRow>{line(day, "150", "3")}
            << PeriodFigures{450, 0, 150, 180, 300, 270, 0, 0};
        QTest::newRow("credit line counts what was paid")
            << QList<ServerRow>{line(day, "1000", "1", "200", "800")}
            << PeriodFigures{200, 0, 50, 60, 100, 90, 200, 0};
        QTest::newRow("a sale and its return: return off once")
            << QList<ServerRow>{line(day, "300", "1"), line(day, "300", "1", "0", "0", "300")}
            << PeriodFigures{300, 300, 50, 60, 100, 90, 0, 0};
        // A repair delivery (or a manual line) has no average cost: its own cost and profit
        // stand for them.
        ServerRow repair = line(day, "1000", "1");
        for (const auto& [key, value] : {std::pair{"codebar", "0"},
                                         {"numbon", "0"},
                                         {"prixg", "300"},
                                         {"prixbene", "700"},
                                         {"prixg2", "0"},
                                         {"prixbene2", "0"}})
            repair = with(repair, QString::fromLatin1(key), QString::fromLatin1(value));
        QTest::newRow("a repair delivery: its cost as its average")
            << QList<ServerRow>{repair} << PeriodFigures{1000, 0, 700, 700, 300, 300, 0, 0};
        // A typed return price of 100 on five at 300 with 1,000 paid: 500 back, whole DA. The
        // 1,000 paid came in: the 500 given back comes off under returns, not the payments.
        QTest::newRow("a typed return price: that price for each piece")
            << QList<ServerRow>{line(day, "300", "5", "1000", "0", "100")}
            << PeriodFigures{500, 500, -250, -200, 500, 450, 1000, 0};
    }
    void periodSums()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(PeriodFigures, expected);
        const PeriodResult result = periodSearch(lines, {}, QStringLiteral("2024-03-05"));
        QVERIFY(result.ok());
        QCOMPARE(result.figures, expected);
    }

    void creditRowsCountFromTheFirstOnEveryKey()
    {
        const QList<ServerRow> credits{credit("2024-03-05", "1000", "400"),
                                       credit("2024-03-20", "500", "100"),
                                       credit("2023-03-05", "70", "0")};
        QCOMPARE(periodSearch({}, {credits.first()}, "2024-03-05").figures.credit, 600.0);
        QCOMPARE(periodSearch({}, credits, "2024-03").figures.credit, 1000.0);
        QCOMPARE(periodSearch({}, credits, "2024").figures.credit, 1000.0);
        QCOMPARE(periodSearch({}, credits, "2023-03-05").figures.credit, 70.0);
    }

    void unreadableValueStopsAndNamesTheLine()
    {
        const QList<ServerRow> lines{
            line("2024-03-05", "100", "1"),
            with(with(with(line("2024-03-05", "12,5", "1"), "idd", "77"), "nomproduit", "Kebab"),
                 "prixt", "12,5"),
            line("2024-03-05", "100", "1")};
        const PeriodResult result =
            periodSearch(lines, {credit("2024-03-05", "10", "0")}, "2024-03-05");
        QVERIFY(!result.ok());
        QCOMPARE(result.stoppedIdd, QStringLiteral("77"));
        QCOMPARE(result.stoppedProduct, QStringLiteral("Kebab"));
        QCOMPARE(result.lines.size(), 2); // the stopping line was gathered before its sums
        QCOMPARE(result.figures.sales, 100.0);
        QCOMPARE(result.figures.credit, 0.0); // credit rows come after the lines
    }

    void bestSellerEqualsTheLiteralRule()
    {
        QRandomGenerator random(20);
        for (int round = 0; round < 200; ++round) {
            QList<ServerRow> lines;
            const int count = random.bounded(0, 30);
            for (int i = 0; i < count; ++i) {
                const QString code = QString::number(random.bounded(0, 6));
                lines.append(product(QStringLiteral("P%1-%2").arg(code).arg(i), code,
                                     QString::number(random.bounded(-2, 5))));
            }
            QList<ServerRow> shown;
            for (const ServerRow& row : lines) {
                if (random.bounded(0, 3) > 0)
                    shown.append(row);
            }
            // Now and then a shown row of a barcode no line carries (a line since deleted).
            if (random.bounded(0, 4) == 0)
                shown.append(product("gone", "9", QString::number(random.bounded(0, 12))));
            const dash::Partial<dash::Seller> fast = bestSeller(lines, shown);
            QVERIFY(fast.ok());
            QCOMPARE(fast.value, literalBestSeller(lines, shown));
        }
    }

    void bestSellerTiesAndNothingFound()
    {
        const QList<ServerRow> lines{product("Abricot", "A", "2"), product("Banane", "B", "2"),
                                     product("Abricot 2", "A", "0")};
        // A and B both sum 2: the later line of A wins.
        QCOMPARE(bestSeller(lines, lines).value, (dash::Seller{"Abricot 2", 2}));
        // Nothing shown, nothing sold: no seller, and never one named after a line outside.
        QCOMPARE(bestSeller(lines, {}).value, (dash::Seller{QString(), 0}));
        QCOMPARE(bestSeller(lines, {product("Abricot 2", "A", "0")}).value,
                 (dash::Seller{QString(), 0}));
        QCOMPARE(bestSeller(lines, {lines.at(1)}).value, (dash::Seller{"Banane", 2}));
        QCOMPARE(bestSeller({}, {}).value, (dash::Seller{QString(), 0}));
        const dash::Partial<dash::Seller> bad = bestSeller(lines, {product("Banane", "B", "x")});
        QVERIFY(!bad.ok());
        QCOMPARE(bad.value, (dash::Seller{QString(), 0})); // stopped at the B line

        // Lines of no product are not ranked, however many: a settled credit (no barcode, as
        // built or decoded), credit payments (" 0", size "null"), repair deliveries and manual
        // entries ("0").
        QList<ServerRow> unmarked{product("Sans code", "", "2"),   product("Abricot", "A", "3"),
                                  product("Sans code 2", "", "0"), product("Verrsement", " 0", "0"),
                                  product("reparation", "0", "1"), product("Saisie", "0", "3")};
        unmarked.append(unmarked.first());
        unmarked.last().insertNonText("codebar");
        for (const QList<ServerRow>& rows : {unmarked, decoded(unmarked, 2)})
            QCOMPARE(bestSeller(rows, rows).value, (dash::Seller{"Abricot", 3}));
        // A period of payments and repairs only sold no product.
        const QList<ServerRow> none{product("Verrsement", " 0", "0"),
                                    product("reparation", "0", "2")};
        for (const QList<ServerRow>& rows : {none, decoded(none, 1)})
            QCOMPARE(bestSeller(rows, rows).value, (dash::Seller{QString(), 0}));
    }

    void textSearch()
    {
        const QList<ServerRow> lines{product("Abricot", "1", "2"), product("Banane", "2", "1"),
                                     product("KEBAB", "3", "3")};
        const TextSearch found = filterLines(lines, "nomproduit", "aB");
        QCOMPARE(found.rows.size(), 2);
        QCOMPARE(found.rows.at(0).value(u"nomproduit"), QStringLiteral("Abricot"));
        QCOMPARE(found.rows.at(1).value(u"nomproduit"), QStringLiteral("KEBAB"));
        QCOMPARE(found.total, 50.0);
        QCOMPARE(found.count, 5);

        const TextSearch cleared = filterLines(lines, "nomproduit", "");
        QCOMPARE(cleared.rows.size(), 3);
        QCOMPARE(cleared.total, 0.0);
        QCOMPARE(cleared.count, 0);

        // No line carries `categorie`: none matches.
        QVERIFY(filterLines(lines, "categorie", "a").rows.isEmpty());

        const TextSearch bad = filterLines({product("Abricot", "1", "1.5")}, "nomproduit", "a");
        QVERIFY(!bad.ok());
    }

    // The passes read a decoded answer's lines by their place in it, answer a test once for
    // neighbouring lines sharing a text, and number barcodes once per answer: whatever pieces
    // the answer came in, they answer what they answer over the same lines built one by one.
    void decodedLinesAnswerAsBuiltOnes_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<bool>("prepared"); // the answer's texts numbered on the thread pool first
        QTest::newRow("one piece") << 1000 << false;
        QTest::newRow("one piece, prepared") << 1000 << true;
        QTest::newRow("pieces of 7 lines") << 7 << false;
        QTest::newRow("pieces of 7 lines, prepared") << 7 << true;
        QTest::newRow("a line a piece") << 1 << false;
    }
    void decodedLinesAnswerAsBuiltOnes()
    {
        QFETCH(int, pieceSize);
        QFETCH(bool, prepared);
        QRandomGenerator random(34);
        const QStringList names{"Stylo", "Cahier", "Gomme bleue", "كتاب", "STYLO rouge"};
        const QStringList days{"2024-01-30", "2024-02-01", "2023-02-01", "2024-02-02"};
        QString day = days.first();
        QList<ServerRow> built;
        for (int i = 0; i < 400; ++i) {
            if (random.bounded(0, 4) == 0)
                day = days.at(random.bounded(0, days.size()));
            // Enough barcodes and names that their numbering grows its table several times.
            const int product = random.bounded(0, 150);
            const QString name = names.at(product % names.size()) + QString::number(product / 5);
            ServerRow row = with(with(line(day, QString::number(random.bounded(1, 500)),
                                           QString::number(random.bounded(1, 5))),
                                      "idd", QString::number(i)),
                                 "codebar", QString::number(product));
            row.insert("nomproduit", name);
            switch (random.bounded(0, 12)) {
            case 0: // a returned sale
                row.insert("retour", row.value(u"prixt"));
                break;
            case 1: // the line recording a return
                row.insert("nomproduit", name + "(R)");
                row.insert("numbon", row.value(u"codebar"));
                row.insert("retour", row.value(u"prixt"));
                break;
            case 2: // on credit
                row.insert("verssement", "100");
                row.insert("cridi", "50");
                break;
            case 3:
                row.insertNonText("nomproduit");
                break;
            case 4: // no barcode: counts with the empty one
                row = with(row, "codebar", "");
                break;
            }
            built.append(row);
        }
        built[120].insert("prixbene", "12,5"); // stops the periods that hold it
        built[130].insert("qt", "2.5");        // a quantity that is not whole
        const QList<ServerRow> lines = decoded(built, pieceSize);
        QCOMPARE(lines, built);
        const QList<ServerRow> credits{credit("2024-02-01", "1000", "400"),
                                       credit("2024-01-30", "70", "0")};
        const QList<ServerRow> decodedCredits = decoded(credits, pieceSize);
        if (prepared) {
            prepareSearches(lines, "nomproduit");
            QThreadPool::globalInstance()->waitForDone();
        }

        for (const QString& period :
             QStringList{"2024-01-30", "2024-02", "2024", "2023-02-01", "2023", "1999"}) {
            const PeriodResult want = periodSearch(built, credits, period);
            const PeriodResult got = periodSearch(lines, decodedCredits, period);
            // Lines of an answer, but not all of them.
            const PeriodResult wantSome = periodSearch(built.mid(1), credits, period);
            const PeriodResult gotSome = periodSearch(lines.mid(1), decodedCredits, period);
            for (const auto& [found, expected] :
                 {std::pair(got, want), std::pair(gotSome, wantSome)}) {
                QCOMPARE(found.lines, expected.lines);
                QCOMPARE(found.figures, expected.figures);
                QCOMPARE(found.error, expected.error);
                QCOMPARE(found.stoppedIdd, expected.stoppedIdd);
            }

            // Shown rows of the answer or built; lines of a whole answer or only some of it.
            const QList<std::pair<dash::Partial<dash::Seller>, dash::Partial<dash::Seller>>>
                sellers{{bestSeller(lines, got.lines), bestSeller(built, want.lines)},
                        {bestSeller(lines, want.lines), bestSeller(built, want.lines)},
                        {bestSeller(got.lines, got.lines), bestSeller(want.lines, want.lines)}};
            for (const auto& [found, expected] : sellers) {
                QCOMPARE(found.value, expected.value);
                QCOMPARE(found.error, expected.error);
            }
            for (const QString& text : QStringList{"st", "O R", "كت", "(r)", "zz"}) {
                // Lines of one answer, and with a line built among them.
                const TextSearch expected = filterLines(want.lines, "nomproduit", text);
                const TextSearch typed = filterLines(got.lines, "nomproduit", text);
                const TextSearch expectedMixed =
                    filterLines(want.lines + built.mid(0, 1), "nomproduit", text);
                const TextSearch typedMixed =
                    filterLines(got.lines + built.mid(0, 1), "nomproduit", text);
                for (const auto& [found, expect] :
                     {std::pair(typed, expected), std::pair(typedMixed, expectedMixed)}) {
                    QCOMPARE(found.rows, expect.rows);
                    QCOMPARE(found.error, expect.error);
                }
                // A decoded line's return is paired over its whole answer (a sale of the period
                // returned on a later day stays a sale), which a period's built lines cannot
                // see: the sums are compared over every line.
                const TextSearch expectedAll = filterLines(built, "nomproduit", text);
                const TextSearch typedAll = filterLines(lines, "nomproduit", text);
                QCOMPARE(typedAll.rows, expectedAll.rows);
                QCOMPARE(typedAll.total, expectedAll.total);
                QCOMPARE(typedAll.count, expectedAll.count);
                QCOMPARE(typedAll.error, expectedAll.error);
            }
        }
    }

    // The searches parse a decoded line's numbers as they read them, a text shared down a
    // chunk once: whatever the order the lines are read in and however the answer was cut in
    // chunks, each reads as the store parses it and as the built line reads, bad values
    // included.
    void decodedNumbersReadAsTheStoreParses_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one chunk") << 1000;
        QTest::newRow("chunks of 3 lines") << 3;
        QTest::newRow("a line a chunk") << 1;
    }
    void decodedNumbersReadAsTheStoreParses()
    {
        QFETCH(int, pieceSize);
        const QStringList texts{"0",   "150", "150", "-3",   "133.5", "12,5",
                                " 7",  "",    "1e3", "2.50", "-0",    "99999999999999999999",
                                "abc", "7",   "7",   "0.1",  "100",   "100",
                                "3.",  "0"};
        QList<ServerRow> built;
        for (qsizetype i = 0; i < 400; ++i) {
            ServerRow row{{"idd", QString::number(i)}};
            // Texts repeating down the column and changing at every line, so that the same
            // place of a chunk holds other texts in other chunks.
            if (i % 13 != 0) // a line without the key
                row.insert("prixt", texts.at(i % texts.size()));
            if (i % 11 == 0)
                row.insertNonText("qt");
            else
                row.insert("qt", texts.at((i * 7 + i / 3) % texts.size()));
            built.append(row);
        }
        const QList<ServerRow> lines = decoded(built, pieceSize);
        QCOMPARE(lines, built);
        const RowStore& store = *lines.first().store();
        // Read in a shuffled order, each key twice over, so that the texts kept by cell are
        // found again and pushed out.
        QList<qsizetype> order;
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype r = 0; r < lines.size(); ++r)
                order.append(r);
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        Key prixt("prixt"), qt("qt");
        Line at;
        for (const qsizetype r : std::as_const(order)) {
            at.at(lines[r]);
            for (Key* key : {&prixt, &qt}) {
                const RowStore::Number read = key->number(at);
                const qsizetype column = store.column(key->name());
                const RowStore::Number kept = store.numbers(column)[at.chunk()][at.place()];
                QCOMPARE(read.flags, kept.flags);
                QCOMPARE(read.value, kept.value);
                // The built line marks every whole number for its reader to parse: the reads
                // agree, not the marks.
                Line plain;
                plain.at(built[r]);
                Key builtKey(key->name());
                QCOMPARE(key->real(at).valueOr(-1e300), builtKey.real(plain).valueOr(-1e300));
                QCOMPARE(key->whole(at).valueOr(-1), builtKey.whole(plain).valueOr(-1));
            }
        }
    }

    void cells_data()
    {
        QTest::addColumn<ServerRow>("row");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const ServerRow base = line("2024-03-05", "150", "3");
        const QColor none, green(0x4CAF50), orange(0xFF5722), amber(0xFFC107), red(0xF44336);
        QTest::newRow("total") << base << int(Cell::Total) << "450" << none;
        QTest::newRow("total of a price that is not whole")
            << with(base, "prixt", "12.5") << int(Cell::Total) << "12.5 × 3" << none;
        QTest::newRow("one decimal")
            << with(base, "prixg2", "12.34") << int(Cell::AvgWholesale) << "12.3" << none;
        QTest::newRow("unreadable real as stored")
            << with(base, "prixbene2", "") << int(Cell::AvgProfit) << "" << none;
        QTest::newRow("credit owed")
            << with(base, "cridi", "200") << int(Cell::Credit) << "    200" << orange;
        QTest::newRow("credit owed: payment")
            << with(base, "cridi", "200") << int(Cell::Payment) << "   0" << green;
        QTest::newRow("paid: credit")
            << with(base, "verssement", "500") << int(Cell::Credit) << "    0" << green;
        QTest::newRow("paid: payment")
            << with(base, "verssement", "500") << int(Cell::Payment) << "   500" << amber;
        QTest::newRow("both 0") << base << int(Cell::Payment) << "   0" << green;
        QTest::newRow("returned") << with(base, "retour", "300") << int(Cell::Return) << "300"
                                  << red;
        QTest::newRow("not returned") << base << int(Cell::Return) << "0" << green;
        QTest::newRow("bad credit has no colour")
            << with(base, "cridi", "abc") << int(Cell::Credit) << "    abc" << none;
        QTest::newRow("user") << with(base, "user", "Ali") << int(Cell::User) << "  Ali" << none;
    }
    void cells()
    {
        QFETCH(ServerRow, row);
        QFETCH(int, cell);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(cellText(row, Cell(cell)), text);
        QCOMPARE(cellColour(row, Cell(cell)), colour);
    }

    // The credit cell of a line sold on credit, nothing paid at the counter, beside its
    // credit row: deep orange while the row owes, green once it owes nothing.
    void creditCellFollowsItsRow_data()
    {
        QTest::addColumn<ServerRow>("row"); // the line's credit row
        QTest::addColumn<QColor>("colour");
        const QColor green(0x4CAF50), orange(0xFF5722);
        const ServerRow owing{{"id", "9"},
                              {"numbon", "404"},
                              {"codebar", "A"},
                              {"taille", "null"},
                              {"nomproduit", "Stylo"},
                              {"prixt", "3000"},
                              {"cridii", "0"},
                              {"qt", "1"}};
        QTest::newRow("owing") << owing << orange;
        QTest::newRow("paid in part") << with(owing, "cridii", "700") << orange;
        QTest::newRow("paid off") << with(owing, "cridii", "3000") << green;
        QTest::newRow("closed by its return")
            << with(with(with(owing, "etat", "rendu"), "prixt", "700"), "cridii", "700") << green;
        QTest::newRow("paid off, row of another bon")
            << with(with(owing, "numbon", "405"), "cridii", "3000") << orange;
        // A row made before rows named their line: found by bon and product.
        QTest::newRow("older row paid off")
            << with(with(with(owing, "codebar", ""), "taille", ""), "cridii", "3000") << green;
    }
    void creditCellFollowsItsRow()
    {
        QFETCH(ServerRow, row);
        QFETCH(QColor, colour);
        const ServerRow sold = with(
            with(line("2024-03-05", "3000", "1", "0", "3000"), "numbon", "404"), "taille", "null");
        QCOMPARE(cellText(sold, Cell::Credit), "    3000");
        QCOMPARE(cellColour(sold, Cell::Credit, {row}), colour);
    }

    void cards()
    {
        CardFigures f;
        f.period.profit = 7;
        f.period.sales = 7;
        f.period.credit = 5;
        f.searchTotal = 7;
        const QList<CardText> french = cardTexts(f, true, Language::french());
        QCOMPARE(french.at(0).value, QStringLiteral("7.00DA"));
        QCOMPARE(french.at(2).caption, QStringLiteral("Bénéfices"));
        QCOMPARE(french.at(2).value, QStringLiteral("7.00DA"));
        QCOMPARE(french.at(8).value, QStringLiteral("aucun"));
        QCOMPARE(cardTexts(f, true, Language::arabic()).at(8).value, QStringLiteral("لا يوجد"));
        QCOMPARE(french.at(10).value, QStringLiteral("7.0"));
        const QList<CardText> arabic = cardTexts(f, true, Language::arabic());
        QCOMPARE(arabic.at(0).value, QStringLiteral("7.00DA"));
        QCOMPARE(arabic.at(2).value, QStringLiteral("7.00"));
        QCOMPARE(arabic.at(7).value, QStringLiteral("0.00DA"));

        const QList<CardText> other = cardTexts(f, false, Language::french());
        QCOMPARE(other.at(0).value, QStringLiteral("total:0.DA"));
        QCOMPARE(other.at(0).caption, QStringLiteral("total:0.DA"));
        QCOMPARE(other.at(1).value, QStringLiteral("sans benefices: 0.0DA"));
        QCOMPARE(other.at(3).value, QStringLiteral("sans benefices: 0.0DA"));
        for (int i : {2, 4, 8, 9, 10, 11})
            QCOMPARE(other.at(i).value, QStringLiteral("benefices:00DA"));
        QCOMPARE(other.at(5).caption, QStringLiteral("Crédit:"));
        QCOMPARE(other.at(5).value, QStringLiteral("5.00DA"));
        QCOMPARE(other.at(6).value, QStringLiteral("0.00DA"));
        QCOMPARE(other.at(7).value, QStringLiteral("0.00DA"));
    }

    void lineEditBody_data()
    {
        QTest::addColumn<QStringList>("texts"); // purchase, sale, return, quantity
        QTest::addColumn<QString>("priixbini"); // empty: refused
        QTest::addColumn<int>("badField");
        QTest::newRow("whole prices") << QStringList{"1200", "1500", "0", "2"} << "300.0" << -1;
        QTest::newRow("loss") << QStringList{"1500", "1200", "300", "0"} << "-300.0" << -1;
        QTest::newRow("real price")
            << QStringList{"12.5", "1500", "0", "1"} << "" << int(EditField::Purchase);
        QTest::newRow("empty sale price")
            << QStringList{"1200", "", "0", "1"} << "" << int(EditField::Sale);
        QTest::newRow("negative return")
            << QStringList{"1200", "1500", "-1", "1"} << "" << int(EditField::Return);
        QTest::newRow("negative quantity")
            << QStringList{"1200", "1500", "0", "-1"} << "" << int(EditField::Quantity);
    }
    void lineEditBody()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, priixbini);
        QFETCH(int, badField);
        EditField bad = EditField::Purchase;
        const Result<FormFields> form =
            lineEditForm("7", {texts[0], texts[1], texts[2], texts[3]}, &bad);
        QCOMPARE(form.ok(), !priixbini.isEmpty());
        if (!form) {
            QCOMPARE(int(bad), badField);
            return;
        }
        QCOMPARE(*form, (FormFields{{"id", "7"},
                                    {"prixg", texts[0]},
                                    {"prixt", texts[1]},
                                    {"priixbini", priixbini},
                                    {"stock", texts[3]},
                                    {"retour", texts[2]}}));
    }

    void redateBody()
    {
        QCOMPARE(redateForm("7", "2024-03-05").value(),
                 (FormFields{
                     {"id", "7"}, {"yearr", "2024"}, {"mois", "2024-03"}, {"date", "2024-03-05"}}));
        for (const char* bad : {"2024-3-5", "2024-02-30", "", "05-03-2024", "2024-03-05 "})
            QVERIFY2(!redateForm("7", QString::fromLatin1(bad)), bad);
    }
};

QTEST_GUILESS_MAIN(TestSaleHistory)
#include "tst_salehistory.moc"
