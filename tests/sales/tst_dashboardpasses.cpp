#include "records/clock.h"
#include "records/rowstore.h"
#include "sales/answerpasses.h"
#include "sales/bars.h"
#include "sales/dashboardstate.h"
#include "sales/figures.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QTest>

using namespace shop;
using namespace shop::dash;

namespace {

// A decoded answer holding `rows`, cut into pieces of the given sizes (a chunk of the store
// each, the last piece taking the rest). Neighbouring rows with the same text share it, as
// the decoder has them share it.
QList<ServerRow> answerOf(const QList<ServerRow>& rows, QList<int> pieces = {})
{
    QList<RowStoreBuilder> builders;
    QList<QByteArray> raws; // the builders keep views on these
    raws.reserve(rows.size() * 16);
    qsizetype next = 0;
    while (next < rows.size() || builders.isEmpty()) {
        const qsizetype size = pieces.isEmpty() ? rows.size() - next : pieces.takeFirst();
        RowStoreBuilder& builder = builders.emplace_back();
        for (const qsizetype end = std::min(rows.size(), next + size); next < end; ++next) {
            const ServerRow& row = rows[next];
            builder.beginRow();
            for (const QString& key : row.keys()) {
                const qsizetype column = builder.columnOf(key);
                if (!row.isText(key)) {
                    builder.setNotText(column);
                    continue;
                }
                raws.append(row.value(key).toUtf8());
                if (!builder.setSameAsPrevious(column, raws.last())) {
                    builder.setText(column, row.value(key));
                    builder.notePrevious(column, raws.last());
                }
            }
            builder.endRow();
        }
    }
    const QExplicitlySharedDataPointer<RowStore> store = RowStoreBuilder::join(builders);
    QList<ServerRow> out;
    for (quint32 k = 0; k < quint32(store->chunks.size()); ++k) {
        for (quint32 r = 0; r < store->chunks[k].rows; ++r)
            out.append(ServerRow(store, k, r));
    }
    return out;
}

// A random row: each key missing, not text, or one of its texts.
ServerRow randomRow(QRandomGenerator& random, const QList<std::pair<QString, QStringList>>& keys)
{
    ServerRow row;
    for (const auto& [key, texts] : keys) {
        const int pick = random.bounded(texts.size() + 2);
        if (pick == texts.size())
            continue; // missing, now and then
        if (pick == texts.size() + 1 && random.bounded(3) == 0)
            row.insertNonText(key);
        else
            row.insert(key, texts[std::min<int>(pick, texts.size() - 1)]);
    }
    return row;
}

// The values drawn: mostly good, sometimes bad, too large, returned or of another period.
const QStringList kCodes = {"A", "B", "C", "", "1234567890123"};
const QStringList kWhole = {"1",
                            "1",
                            "2",
                            "3",
                            "0",
                            "-1",
                            "2.5",
                            "x",
                            "",
                            "99999999999999999999",
                            "9223372036854775807",
                            "4611686018427387904"};
const QStringList kReal = {"100", "100", "150", "66.5", "-20", "1,5", "abc", "1e3"};
const QStringList kRetour = {"0", "0", "0", "0", "100", "50", "-1", "x"};

QList<ServerRow> randomLines(QRandomGenerator& random, int count)
{
    const QList<std::pair<QString, QStringList>> keys = {
        {"codebar", kCodes},
        {"id", {"1", "2", "3"}},
        {"qt", kWhole},
        {"prixt", kReal + kWhole},
        {"prixbene", kReal},
        {"verssement", {"0", "0", "0", "200", "y", "-5"}},
        {"cridi", {"0", "0", "0", "150", "z"}},
        {"retour", kRetour},
        {"date",
         {"2026-04-03", "2026-04-03", "2026-04-31", "2026-04-3", "2026-05-01", "2025-04-03"}},
        {"mois", {"2026-03", "2026-03", "2026-12", "2026-13", "2025-03", "2026-00"}},
        {"nomproduit", {"PA", "PA(R)"}},
        {"numbon", {"A", "5120"}}};
    QList<ServerRow> lines;
    for (int n = 0; n < count; ++n) {
        // Runs of the same line, so that neighbours share their texts.
        const ServerRow row = randomRow(random, keys);
        for (int again = random.bounded(3) == 0 ? random.bounded(1, 4) : 1; again > 0; --again)
            lines.append(row);
    }
    return lines;
}

ActiveLots randomLots(QRandomGenerator& random)
{
    ActiveLots lots;
    for (int n = random.bounded(6); n > 0; --n) {
        const QString id =
            random.bounded(5) == 0 ? QString() : QString::number(random.bounded(1, 4));
        lots.append(kCodes[random.bounded(kCodes.size())], id, {100, 60, 70.5});
    }
    return lots;
}

QList<int> randomPieces(QRandomGenerator& random)
{
    QList<int> pieces;
    for (int n = random.bounded(4); n > 0; --n)
        pieces.append(random.bounded(0, 4));
    return pieces;
}

ServerRow lot(const QString& codebar, const QString& etat)
{
    return ServerRow{{"codebar", codebar}, {"id", "1"},         {"nomproduit", "P" + codebar},
                     {"etat", etat},       {"prixt", "100"},    {"prixg", "60"},
                     {"prixg2", "70"},     {"priixbini", "40"}, {"stock", "9"}};
}

ServerRow saleLine(const QString& codebar, const QString& qt, const QString& date = "2026-04-03")
{
    return ServerRow{{"codebar", codebar},   {"id", "1"},        {"qt", qt},
                     {"prixt", "100"},       {"prixbene", "30"}, {"retour", "0"},
                     {"verssement", "0"},    {"date", date},     {"mois", date.left(7)},
                     {"yearr", date.left(4)}};
}

// A small shop's answers, by script, with `more` sold on top of its year's, month's and
// history's lines.
QHash<QString, QList<ServerRow>> shopRows(const QList<ServerRow>& more = {})
{
    const QList<ServerRow> month = QList<ServerRow>{saleLine("B", "5"), saleLine("A", "1")} + more;
    return {
        {"vessale.php", {lot("A", "treu"), lot("B", "treu"), lot("C", "false")}},
        {"year.php",
         QList<ServerRow>{saleLine("A", "4", "2026-02-11"), saleLine("B", "9", "2026-03-01")} +
             month},
        {"mois.php", month},
        {"venteh.php", QList<ServerRow>{saleLine("A", "4", "2025-01-01")} + month},
        {"crid1.php", {{{"prixt", "1000"}, {"cridii", "400"}}}},
        {"user.php", {{{"nom", "a"}}}},
        {"vessaleanne.php", {lot("A", "treu")}},
        {"vessalemois.php", {lot("B", "treu")}},
    };
}

QHash<QString, QList<ServerRow>> decoded(const QHash<QString, QList<ServerRow>>& rows)
{
    QHash<QString, QList<ServerRow>> answers;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        answers.insert(it.key(), answerOf(it.value()));
    return answers;
}

// The dashboard's figures once every load is answered from `answers`.
DashboardFigures figuresOf(const QHash<QString, QList<ServerRow>>& answers)
{
    DashboardState state(
        [&answers](const QString& script, QObject*, LocalServer::ReadCallback done) {
            done(ReadResult{200, answers.value(script), {}});
        },
        nullptr);
    state.start();
    return state.figures();
}

} // namespace

class TestDashboardPasses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testing::usePreferencesInTempDir();
        Clock::setFixed(QDateTime(QDate(2026, 4, 15), QTime(12, 0)));
    }
    void cleanupTestCase() { Clock::reset(); }

    // Read straight from a decoded answer, every figure, stop point and error is the one the
    // rules give for the same rows built one by one: bad values, returns, missing keys, values
    // that are not text, whole numbers beyond 2^53, chunks of one row and shared texts.
    void answerPassesMatchTheRowRules()
    {
        QRandomGenerator random(34);
        const QDate today(2026, 4, 15);
        for (int round = 0; round < 400; ++round) {
            const QList<ServerRow> lines = randomLines(random, random.bounded(0, 20));
            const QList<ServerRow> answer = answerOf(lines, randomPieces(random));
            QVERIFY(lines.isEmpty() || wholeAnswer(answer));

            const PeriodFigures built = periodFigures(lines);
            const PeriodFigures read = periodFigures(answer);
            QVERIFY(read.units == built.units);
            QVERIFY(read.sums.value == built.sums.value);
            QCOMPARE(read.sums.error, built.sums.error);
            // One month of every line, the lines of other months and those without one left
            // out.
            const Period march{QStringLiteral("mois"), QStringLiteral("2026-03")};
            const Partial<QList<double>> builtMonth = periodSums(lines, march);
            const Partial<QList<double>> readMonth = periodSums(answer, march);
            QVERIFY(readMonth.value == builtMonth.value);
            QCOMPARE(readMonth.error, builtMonth.error);

            for (const bool year : {true, false}) {
                const auto rule = year ? &yearBars : &monthBars;
                const Partial<QList<salery>> builtBars = rule(lines, today);
                const Partial<QList<salery>> readBars = rule(answer, today);
                QCOMPARE(readBars.value, builtBars.value);
                QCOMPARE(readBars.error, builtBars.error);
            }

            const ActiveLots lots = randomLots(random);
            const Partial<QList<double>> builtSales = activeLotSales(lots, lines);
            for (const quint64 lotsAnswer : {quint64(0), quint64(1000000 + round)}) {
                const Partial<QList<double>> readSales = activeLotSales(lots, answer, lotsAnswer);
                QVERIFY(readSales.value == builtSales.value);
                QCOMPARE(readSales.error, builtSales.error);
            }
        }
    }

    // A long answer has its period's sums added on another thread while its units are counted,
    // and its lines looked up against many lots: the same figures, stops and errors as the rules
    // give row by row. Its bad values sit in the last chunk, so that the sums run through every
    // chunk before they stop.
    void longAnswerMatchesTheRowRules()
    {
        QRandomGenerator random(58);
        QList<ServerRow> lines = randomLines(random, 17000);
        for (ServerRow& line : lines) {
            // Good lines, over many barcodes, a few of them returned.
            line.insert("qt", QString::number(random.bounded(1, 5)));
            line.insert("prixt", "150");
            line.insert("prixbene", "40");
            line.insert("retour",
                        random.bounded(50) == 0 ? QStringLiteral("100") : QStringLiteral("0"));
            line.insert("verssement", "150");
            line.insert("cridi", "0");
            line.insert("codebar", QString::number(random.bounded(3000)));
        }
        QVERIFY(lines.size() > 20000);
        // Bad values in the last chunk only: the sums stop there, after every line before it,
        // and one barcode's units go bad while the others are counted to the end.
        lines[lines.size() - 100].insert("prixbene", "x");
        lines[lines.size() - 50].insert("qt", "1.5");
        const QList<ServerRow> answer = answerOf(lines, {9000, 1, 7000});
        const PeriodFigures built = periodFigures(lines);
        const PeriodFigures read = periodFigures(answer);
        QVERIFY(read.units == built.units);
        QVERIFY(read.units.anyBad());
        QVERIFY(read.sums.value == built.sums.value);
        QCOMPARE(read.sums.error, built.sums.error);
        QVERIFY(!built.sums.error.isEmpty());
        QVERIFY(built.sums.value[1] > 150.0 * (lines.size() - 1000));

        ActiveLots lots;
        for (int code = 0; code < 3000; code += 2)
            lots.append(QString::number(code), QString::number(1 + code % 3), {100, 60, 70.5});
        const Partial<QList<double>> builtSales = activeLotSales(lots, lines);
        const Partial<QList<double>> readSales = activeLotSales(lots, answer);
        QVERIFY(readSales.value == builtSales.value);
        QCOMPARE(readSales.error, builtSales.error);
        QVERIFY(builtSales.value[0] > 0);
    }

    // A re-opening whose lists come back as the same answers walks none of them again; new
    // answers (after a sale) are walked, and the figures and bars follow them.
    void figuresKeptWithTheirAnswers()
    {
        const QHash<QString, QList<ServerRow>> answers = decoded(shopRows());
        const qint64 before = answerWalks();
        const DashboardFigures first = figuresOf(answers);
        QCOMPARE(first, figuresOf(shopRows())); // the rules' own figures
        QVERIFY(answerWalks() > before);
        const qint64 walked = answerWalks();
        QCOMPARE(figuresOf(answers), first);
        QCOMPARE(answerWalks(), walked);

        const QDate today(2026, 4, 15);
        const QList<salery> bars = monthBars(answers["mois.php"], today).value;
        QCOMPARE(bars[2].amount, qint64(500 + 100));
        QCOMPARE(monthBars(answers["mois.php"], today).value, bars);
        QCOMPARE(answerWalks(), walked + 1);
        // Another month reads other bars from the same answer.
        QCOMPARE(monthBars(answers["mois.php"], QDate(2026, 5, 2)).value[2].amount, qint64(0));
        QCOMPARE(answerWalks(), walked + 2);

        // A sale of 2 × B today: the year's, month's and history's lines come back anew.
        const QList<ServerRow> sold = {saleLine("B", "2", "2026-04-15")};
        QHash<QString, QList<ServerRow>> after = answers;
        const QHash<QString, QList<ServerRow>> rows = decoded(shopRows(sold));
        for (const char* script : {"year.php", "mois.php", "venteh.php"})
            after[QString::fromLatin1(script)] = rows[QString::fromLatin1(script)];
        const DashboardFigures next = figuresOf(after);
        QCOMPARE(next, figuresOf(shopRows(sold)));
        QCOMPARE(next.ventemois, first.ventemois + 200);
        QCOMPARE(next.venteanne, first.venteanne + 200);
        QCOMPARE(next.totalvente, first.totalvente + 200);
        QCOMPARE(next.plusmois, (Seller{"PB", 7}));
        // Its month's and year's money walk every line too.
        QCOMPARE(answerWalks(), walked + 2 + 5);
        QCOMPARE(monthBars(after["mois.php"], today).value[14].amount, qint64(200));
    }

    // The current stock's sales: a line whose pieces came back (marked at its price, or a
    // return line) puts them back; a return price typed on kept pieces does not.
    void stockTakesBackOnlyReturnedPieces()
    {
        const auto withReturn = [](const QString& qt, const QString& retour) {
            ServerRow row = saleLine("A", qt);
            row.insert("retour", retour);
            return row;
        };
        const QList<ServerRow> lines{saleLine("A", "2"), withReturn("1", "50"),
                                     withReturn("1", "100"), withReturn("1", "100")};
        ActiveLots lots;
        lots.append(u"A", u"1", {100, 60, 70});
        for (const QList<ServerRow>& read : {lines, answerOf(lines)}) {
            const Partial<QList<double>> sold = activeLotSales(lots, read);
            QVERIFY(sold.ok());
            QCOMPARE(sold.value, (QList<double>{300, 180, 210}));
        }
    }

    // The bars of a long answer are added in runs side by side: over clean lines the runs give
    // one walk's bars, and a bad or outsized value anywhere gives one walk's stop and error,
    // whichever run it falls in.
    void barsInRunsMatchOneWalk_data()
    {
        QTest::addColumn<int>("at"); // the line changed, -1 for none
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("twice"); // a second line changed alike, -1 for none
        QTest::newRow("clean") << -1 << "qt"
                               << "" << -1;
        for (const auto& [name, at] :
             {std::pair{"first run", 3}, {"middle run", 41}, {"last run", 78}}) {
            QTest::addRow("%s, qt not whole", name) << at << "qt"
                                                    << "2.5" << -1;
            QTest::addRow("%s, retour bad", name) << at << "retour"
                                                  << "x" << -1;
            QTest::addRow("%s, verssement bad", name) << at << "verssement"
                                                      << "y" << -1;
            QTest::addRow("%s, amount past 64 bits", name) << at << "prixt"
                                                           << "9223372036854775807" << -1;
            QTest::addRow("%s, large amount", name) << at << "prixt"
                                                    << "4398046511104" << -1;
        }
        // Each line reads, their bar's sum leaves 64 bits only once both are in: in two runs.
        QTest::newRow("sum past 64 bits across runs") << 5 << "prixt"
                                                      << "2305843009213693952" << 70;
    }

    void barsInRunsMatchOneWalk()
    {
        QFETCH(int, at);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, twice);
        QList<ServerRow> lines;
        for (int n = 0; n < 80; ++n) {
            const QString day = QStringLiteral("2026-%1-%2")
                                    .arg(n % 3 == 0 ? 3 : 4, 2, 10, QChar('0'))
                                    .arg(1 + n % 28, 2, 10, QChar('0'));
            ServerRow line = saleLine(n % 2 ? "A" : "B", QString::number(1 + n % 4), day);
            if (n % 9 == 0)
                line.insert("retour", "100"); // returned
            line.insert("cridi", "0");
            lines.append(line);
        }
        for (const int n : {at, twice}) {
            if (n >= 0) {
                lines[n].insert("date", "2026-04-09");
                lines[n].insert("mois", "2026-04");
                lines[n].insert(key, value);
            }
        }
        const QList<ServerRow> answer = answerOf(lines, {10, 10, 10, 10, 10, 10, 10, 10});
        QVERIFY(wholeAnswer(answer));
        const QDate today(2026, 4, 15);
        for (const bool year : {true, false}) {
            const auto rule = year ? &yearBars : &monthBars;
            const Partial<QList<salery>> built = rule(lines, today);
            const Partial<QList<salery>> read = rule(answer, today);
            QCOMPARE(read.value, built.value);
            QCOMPARE(read.error, built.error);
            QCOMPARE(read.ok(), at < 0 || (key == "prixt" && value.size() < 14));
        }
    }

    // The month's best and least sellers worked out in one walk are those of their own rules,
    // bad barcodes and ties included.
    void sellersInOneWalkMatchTheirRules()
    {
        QRandomGenerator random(7);
        for (int round = 0; round < 300; ++round) {
            QList<ServerRow> catalogue;
            Units units;
            for (int n = random.bounded(6); n > 0; --n) {
                const QString code = kCodes[random.bounded(kCodes.size())];
                catalogue.append({{"codebar", code},
                                  {"nomproduit", "P" + QString::number(random.bounded(100))}});
                const qsizetype number = units.number(code);
                if (random.bounded(3) != 0)
                    units.addPieces(number, random.bounded(4));
                if (random.bounded(12) == 0)
                    units.markBad(number, "Invalid number");
            }
            const Seller best{"No", 3}, least{"No", 5};
            const Partial<Sellers> both = bestAndLeastSeller(catalogue, units, best, least);
            const Partial<Seller> alone = bestSeller(catalogue, units, best);
            const Partial<Seller> fewest = leastSeller(catalogue, units, least);
            QCOMPARE(both.value.best, alone.value);
            QCOMPARE(both.value.least, fewest.value);
            QCOMPARE(both.error, alone.error);
            QCOMPARE(both.error, fewest.error);
            // The same from a decoded catalogue.
            const Partial<Sellers> read =
                bestAndLeastSeller(answerOf(catalogue), units, best, least);
            QCOMPARE(read.value.best, both.value.best);
            QCOMPARE(read.value.least, both.value.least);
            QCOMPARE(read.error, both.error);
        }
    }

    // The month's answer handed back again keeps its sellers; a catalogue that came in between
    // gives them anew from the same answer.
    void monthSellersFollowTheCatalogue()
    {
        QHash<QString, QList<ServerRow>> answers = decoded(shopRows());
        DashboardState state(
            [&answers](const QString& script, QObject*, LocalServer::ReadCallback done) {
                done(ReadResult{200, answers.value(script), {}});
            },
            nullptr);
        state.start();
        const DashboardFigures first = figuresOf(shopRows());
        QCOMPARE(state.figures(), first);
        QCOMPARE(first.plusmois, (Seller{"PB", 5}));
        const ReadResult month{200, answers["mois.php"], {}};
        state.onMonthLines(month);
        QCOMPARE(state.figures(), first);
        // A catalogue where B is named otherwise and A is gone, C last with no sale.
        ServerRow renamed = lot("B", "treu");
        renamed.insert("nomproduit", "PB2");
        state.onCatalogue(ReadResult{200, answerOf({renamed, lot("C", "treu")}), {}});
        state.onMonthLines(month);
        QCOMPARE(state.figures().plusmois, (Seller{"PB2", 5}));
        QCOMPARE(state.figures().moinsmois, (Seller{"PB2", 5}));
    }

    // The catalogue's figures, read in one walk from a decoded answer, are the rules' own: they
    // stop at the first bad price or stock.
    void catalogueWalkMatchesTheRowRules()
    {
        QRandomGenerator random(11);
        const QList<std::pair<QString, QStringList>> keys = {{"codebar", kCodes},
                                                             {"id", {"1", "2"}},
                                                             {"nomproduit", {"PA", "PB", ""}},
                                                             {"etat", {"treu", "treu", "false"}},
                                                             {"prixt", kReal},
                                                             {"prixg", {"60", "x"}},
                                                             {"prixg2", {"70", "70.5"}},
                                                             {"stock", kWhole}};
        for (int round = 0; round < 300; ++round) {
            QList<ServerRow> rows;
            for (int n = random.bounded(0, 12); n > 0; --n)
                rows.append(randomRow(random, keys));
            const QList<ServerRow> answer = answerOf(rows, randomPieces(random));
            const Partial<CatalogueFigures> built = catalogueFigures(rows);
            const Partial<CatalogueFigures> read = catalogueFigures(answer);
            QCOMPARE(read.error, built.error);
            QCOMPARE(read.value.nbproduit, built.value.nbproduit);
            QVERIFY(read.value.totalstock == built.value.totalstock);
            QVERIFY(read.value.grosstock == built.value.grosstock);
            QVERIFY(read.value.grosstock2 == built.value.grosstock2);
            QVERIFY(read.value.active == built.value.active);
        }
    }

    void textIndexNumbersDistinctTexts()
    {
        TextIndex index;
        QStringList texts;
        for (int n = 0; n < 1000; ++n)
            texts << QString::number(n * 7919);
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype n = 0; n < texts.size(); ++n)
                QCOMPARE(index.insert(texts[n]), n);
        }
        QCOMPARE(index.size(), texts.size());
        QCOMPARE(index.find(u"7919"), qsizetype(1));
        QCOMPARE(index.find(u"791"), qsizetype(-1));
        QCOMPARE(index.insert(QString()), texts.size());
        QCOMPARE(index.find(u""), texts.size()); // no text and an empty one are the same
    }
};

QTEST_GUILESS_MAIN(TestDashboardPasses)
#include "tst_dashboardpasses.moc"
