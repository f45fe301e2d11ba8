/*
 * Drives DashboardState against a scripted fake server and checks the figures it ends with.
 * PendingReads stands in for the reader: each request the state makes is queued with its callback,
 * and the tests answer those requests by hand, in fixed orders, in random orders, with failures or
 * with bad values. shopAnswers gives one small shop's answer per script, and expectedShop gives
 * the figures those answers must yield whatever order they arrive in. The clock is fixed in March
 * 2026 so month and year lines are chosen the same way on every run. Some requests go out only
 * after others are answered, so the tests also count what was asked.
 */
#include "records/clock.h"
#include "sales/dashboardstate.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QTest>

using namespace shop;

namespace {

// A catalogue lot: `etat` "treu" makes it active. Stock 2, priixbini, prixg and prixg2 are the
// same for all lots, so the figures differ only by `etat` and `prixt`.
ServerRow lot(const QString& codebar, const QString& etat, const QString& prixt)
{
    return ServerRow{{"codebar", codebar}, {"nomproduit", "P" + codebar},
                     {"etat", etat},       {"prixt", prixt},
                     {"prixg", "60"},      {"prixg2", "70"},
                     {"priixbini", "40"},  {"stock", "2"}};
}

// A sale line of `qt` units at prixt 100 and prixbene 30. A `retour` other than "0" marks a
// returned line, which the figures leave out.
ServerRow sale(const QString& codebar, const QString& qt, const QString& retour = "0")
{
    return ServerRow{{"codebar", codebar}, {"qt", qt},         {"prixt", "100"},
                     {"prixbene", "30"},   {"prixg", "60"},    {"prixg2", "70"},
                     {"retour", retour},   {"verssement", "0"}};
}

// A line of month `month` ("yyyy-MM"): the dashboard's money of the month and the year reads
// every line and keeps those of its period.
ServerRow dated(ServerRow line, const QString& month = QStringLiteral("2026-03"))
{
    // "mois" gets the whole month and "yearr" its first four characters, e.g. "2025-12" gives
    // "2025".
    line.insert("mois", month);
    line.insert("yearr", month.left(4));
    return line;
}

ReadResult rows(QList<ServerRow> list)
{
    // A successful answer: status 200, the rows and an empty error text.
    return ReadResult{200, std::move(list), {}};
}

// The answers of a small shop, by script.
QHash<QString, ReadResult> shopAnswers()
{
    // C is the only inactive lot and D the only one priced 50. In year.php the second B line is a
    // return, and mois.php names Z, which is no lot. venteh.php has one line of 2025 and one of
    // March 2026, the current month.
    return {
        {"vessale.php", rows({lot("A", "treu", "100"), lot("B", "treu", "100"),
                              lot("C", "false", "100"), lot("D", "treu", "50")})},
        {"year.php", rows({sale("A", "4"), sale("B", "9"), sale("D", "2"), sale("B", "5", "100")})},
        {"mois.php", rows({sale("B", "5"), sale("C", "3"), sale("D", "4"), sale("Z", "1")})},
        {"venteh.php", rows({dated(sale("A", "4"), "2026-01"), dated(sale("B", "9"), "2026-02"),
                             dated(sale("D", "2")), dated(sale("A", "1"), "2025-12")})},
        {"crid1.php",
         rows({{{"prixt", "1000"}, {"cridii", "400"}}, {{"prixt", "500"}, {"cridii", "500"}}})},
        {"user.php", rows({{{"nom", "a"}}, {{"nom", "b"}}})},
        {"vessaleanne.php", rows({lot("A", "treu", "1"), lot("B", "false", "1")})},
        {"vessalemois.php", rows({lot("A", "treu", "1")})},
    };
}

// Answers requests when told, in any order.
struct PendingReads {
    // A request not yet answered: the script asked for and the callback waiting for its result.
    struct Read {
        QString script;
        LocalServer::ReadCallback done;
    };
    // Unanswered reads, in the order they were asked.
    QList<Read> pending;
    // Every script ever asked, answered or not, so tests can count requests.
    QStringList asked;

    // The lambda captures this, so the PendingReads must outlive every read the state makes. The
    // QObject argument is not used.
    DashboardState::Reader reader()
    {
        return [this](const QString& script, QObject*, LocalServer::ReadCallback done) {
            asked << script;
            pending.append({script, std::move(done)});
        };
    }
    // Answers the oldest pending read of the script; false when there is none.
    bool answer(const QString& script, const ReadResult& result)
    {
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (pending[i].script == script) {
                // The read leaves the list before its callback runs, because the callback may ask
                // for more reads and append to pending. Returning right after keeps the loop off
                // the changed list.
                const Read read = pending.takeAt(i);
                read.done(result);
                return true;
            }
        }
        return false;
    }
};

DashboardFigures expectedShop()
{
    DashboardFigures f;
    // venteh.php sold 15 units in 2026 (A 4 in January, B 9 in February, D 2 in March). The
    // December 2025 line belongs to another year.
    f.beneanne = 30 * 15;
    f.venteanne = 100 * 15;
    // Only D's 2 units fall in March 2026, the fixed month.
    f.benemois = 30 * 2;
    f.ventemois = 100 * 2;
    // vessaleanne.php has two lots of 2 units at priixbini 40, the inactive B included: 2 × 2 × 40
    // = 160. At prixg 60 that gives 240.
    f.benestockanne = 160;
    f.grosstockanne = 240;
    // vessalemois.php has one lot: 2 × 40 = 80 and 2 × 60 = 120.
    f.benestockmois = 80;
    f.grosstockmois = 120;
    // The active lots A, B and D hold 2 units each at prixt 100, 100 and 50; C is left out.
    f.totalstock = 200 + 200 + 100;
    // The same three lots hold 6 units: 6 × 60 = 360 at prixg and 6 × 70 = 420 at prixg2.
    f.grosstock = 360;
    f.grosstock2 = 420;
    // What the active lots sold, at each lot's own price (D's lot sells at 50).
    f.totalvente = 100 * 5 + 100 * 9 + 50 * 2;
    // venteh.php sold 16 units of the active lots over all years (A 5, B 9, D 2): 16 × 60 and 16 ×
    // 70.
    f.grosvente = 960;
    f.grosvente2 = 1120;
    // The credit rows give (1000 − 400) + (500 − 500).
    f.cridiclient = 600;
    // nbproduit counts the three active lots; users counts the two rows of user.php.
    f.nbproduit = 3;
    f.users = 2;
    // In mois.php, B's 5 is the most among lots, and the least among lots that sold is C's 3,
    // since Z matches no lot. In year.php, B's 9 is the most, as its returned line of 5 does not
    // count.
    f.plusmois = {"PB", 5};
    f.moinsmois = {"PC", 3};
    f.plusanne = {"PB", 9};
    return f;
}

} // namespace

namespace QTest {
// Readable failures: every figure by name.
template <> char* toString(const DashboardFigures& f)
{
    // QCOMPARE prints this text on failure. The result is copied with qstrdup because QTest frees
    // whatever toString returns.
    QStringList out;
    // The money and stock figures come first in field order, then the counts, then the sellers as
    // name:units.
    for (const double v : {f.beneanne, f.venteanne, f.benemois, f.ventemois, f.benestockanne,
                           f.grosstockanne, f.benestockmois, f.grosstockmois, f.totalstock,
                           f.grosstock, f.grosstock2, f.totalvente, f.grosvente, f.grosvente2})
        out << QString::number(v);
    for (const qint64 v : {f.cridiclient, f.nbproduit, f.users})
        out << QString::number(v);
    for (const dash::Seller& s : {f.plusmois, f.moinsmois, f.plusanne})
        out << s.name + ':' + QString::number(s.units);
    return qstrdup(qPrintable(out.join(' ')));
}
} // namespace QTest

class TestDashboardState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testing::usePreferencesInTempDir();
        // Fixing the clock at 15 March 2026 makes "2026-03" the current month and 2026 the current
        // year, the values dated() writes by default.
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    }
    void cleanupTestCase() { Clock::reset(); }

    void figuresAfterEachOrder_data()
    {
        // An order may name a script only once it has been asked, since answer() fails when no
        // read of that script is pending.
        QTest::addColumn<QStringList>("order");
        const QStringList rest = {"crid1.php", "user.php", "vessaleanne.php", "vessalemois.php"};
        // The second month request goes out only when the catalogue has arrived.
        QTest::newRow("month lines before the catalogue")
            << QStringList{"mois.php", "vessale.php", "year.php", "venteh.php", "mois.php"} + rest;
        // Here the first mois.php answered is the oldest read, the one start() sent.
        QTest::newRow("year lines before the catalogue")
            << QStringList{"year.php", "vessale.php", "mois.php", "mois.php", "venteh.php"} + rest;
        QTest::newRow("catalogue first")
            << rest + QStringList{"vessale.php", "venteh.php", "mois.php", "year.php", "mois.php"};
    }

    void figuresAfterEachOrder()
    {
        QFETCH(QStringList, order);
        const QHash<QString, ReadResult> answers = shopAnswers();
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        // start() sends the first requests. Each answer may send more, which later names in the
        // order then answer.
        state.start();
        for (const QString& script : order)
            QVERIFY2(reads.answer(script, answers.value(script)), qPrintable(script));
        // With nothing left unanswered, the order has covered every request made.
        QVERIFY(reads.pending.isEmpty());
        QCOMPARE(state.figures(), expectedShop());
    }

    void figuresWhateverTheOrder()
    {
        const QHash<QString, ReadResult> answers = shopAnswers();
        // A fixed seed makes the 200 shuffled orders the same on every run.
        QRandomGenerator random(2026);
        for (int round = 0; round < 200; ++round) {
            PendingReads reads;
            DashboardState state(reads.reader(), nullptr);
            state.start();
            // Reads asked from within a callback join pending and are drawn in later turns of this
            // loop.
            while (!reads.pending.isEmpty()) {
                const auto read = reads.pending.takeAt(random.bounded(reads.pending.size()));
                read.done(answers.value(read.script));
            }
            QCOMPARE(state.figures(), expectedShop());
            // Whatever the order, mois.php goes out twice and venteh.php once.
            QCOMPARE(reads.asked.count("mois.php"), 2);
            QCOMPARE(reads.asked.count("venteh.php"), 1);
        }
    }

    void failedLoadsKeepStartingValues()
    {
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        state.start();
        // A language is already known right after start(), before any answer.
        QVERIFY(state.language().has_value());
        while (!reads.pending.isEmpty())
            reads.pending.takeFirst().done(ReadResult{0, {}, "Connection refused"});
        // All figures stay at DashboardFigures' defaults.
        QCOMPARE(state.figures(), DashboardFigures{});
        // Without the catalogue, no sale lines and no second month request.
        QCOMPARE(reads.asked.count("venteh.php"), 0);
        QCOMPARE(reads.asked.count("mois.php"), 1);
    }

    void badCatalogueValueEndsItsHandling()
    {
        QHash<QString, ReadResult> answers = shopAnswers();
        // B's price "1,5" is the bad value: the catalogue handling ends at B.
        answers["vessale.php"] =
            rows({lot("A", "treu", "100"), lot("B", "treu", "1,5"), lot("D", "treu", "50")});
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        state.start();
        reads.answer("year.php", answers["year.php"]);
        reads.answer("vessale.php", answers["vessale.php"]);
        reads.answer("mois.php", answers["mois.php"]);
        // A and B are counted as active before B's price fails, so only A's 100 × 2 reaches
        // totalstock.
        QCOMPARE(state.figures().nbproduit, 2);
        QCOMPARE(state.figures().totalstock, 200.0);
        // The sale lines and the second month request, which follow the catalogue, never go out.
        QCOMPARE(reads.asked.count("venteh.php"), 0);
        QCOMPARE(reads.asked.count("mois.php"), 1);
        // The year seller waited on this catalogue arrival and was skipped; the month lines
        // that came after the catalogue still name theirs.
        QCOMPARE(state.figures().plusanne.name, QStringLiteral("fff"));
        QCOMPARE(state.figures().plusmois.name, QStringLiteral("PB"));
    }

    void badYearValueSkipsTheYearSellerAtThatArrival()
    {
        QHash<QString, ReadResult> answers = shopAnswers();
        // B's first line has qt "x", a bad value met before B's 9.
        answers["year.php"] = rows({sale("A", "4"), sale("B", "x"), sale("B", "9")});
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        state.start();
        reads.answer("vessale.php", answers["vessale.php"]);
        reads.answer("year.php", answers["year.php"]);
        // The year's money stops at the same bad value of every line.
        reads.answer("venteh.php",
                     rows({dated(sale("A", "4")), dated(sale("B", "x")), dated(sale("B", "9"))}));
        // Only A's 4 × 100 is summed before B's bad qt ends the year money.
        QCOMPARE(state.figures().venteanne, 400.0);
        // "fff" is the year seller's starting name: no seller was named at this arrival.
        QCOMPARE(state.figures().plusanne.name, QStringLiteral("fff"));
    }

    void returnedSaleCountsNothing()
    {
        // 100 × 1 sold, then returned: the sold line is marked and a return line recorded.
        const QList<ServerRow> lines = {dated(sale("A", "1", "100")),
                                        dated(sale("A", "-1", "100"))};
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        state.start();
        // Two lots, so the month seller has a row to fall back on.
        reads.answer("vessale.php", rows({lot("A", "treu", "100"), lot("B", "treu", "100")}));
        // Both month requests and the sale lines get the same returned pair.
        reads.answer("mois.php", rows(lines));
        reads.answer("mois.php", rows(lines));
        reads.answer("venteh.php", rows(lines));
        QCOMPARE(state.figures().ventemois, 0.0);
        QCOMPARE(state.figures().benemois, 0.0);
        QCOMPARE(state.figures().totalvente, 0.0);
        // Neither lot sold a unit, so the best seller is the later row, B, with 0.
        QCOMPARE(state.figures().plusmois, (dash::Seller{"PB", 0}));
    }

    void currentStockIsWhatTheShelvesHold()
    {
        // Lot 1 of A sold 3 of its 10; the restock carried the 7 left into lot 2 with 5
        // bought: 12. Lot 2 then sold 2, and one more that came back.
        const auto withLot = [](ServerRow row, const QString& id) {
            row.insert("id", id);
            return row;
        };
        // Lot 1 of A is inactive and lot 2 active; both keep the price 100, prixg 60 and prixg2
        // 70.
        ServerRow old = withLot(lot("A", "false", "100"), "1");
        old.insert("stock", "10");
        ServerRow active = withLot(lot("A", "treu", "100"), "2");
        active.insert("stock", "12");
        // The returned sale and its return line both carry retour 100 and lot 2; they differ only
        // by name and numbon.
        ServerRow returned = withLot(sale("A", "1", "100"), "2");
        returned.insert("nomproduit", "PA");
        returned.insert("numbon", "5120");
        ServerRow returnLine = withLot(sale("A", "1", "100"), "2");
        returnLine.insert("nomproduit", "PA(R)");
        returnLine.insert("numbon", "A");
        PendingReads reads;
        DashboardState state(reads.reader(), nullptr);
        state.start();
        reads.answer("vessale.php", rows({old, active}));
        // Lot 1 sold 3 and lot 2 sold 2, followed by the returned pair.
        reads.answer("venteh.php", rows({withLot(sale("A", "3"), "1"), withLot(sale("A", "2"), "2"),
                                         returned, returnLine}));
        // Active lot 2 holds 12 × 100.
        QCOMPARE(state.figures().totalstock, 1200.0);
        // 1200 − 1000 = 200 sold, which is lot 2's 2 units at 100. Lot 1's 3 units and the
        // returned pair count nothing.
        QCOMPARE(state.figures().totalstock - state.figures().totalvente, 1000.0);
        // 12 × 60 − 2 × 60 = 600 here, and 12 × 70 − 2 × 70 = 700 on the next line.
        QCOMPARE(state.figures().grosstock - state.figures().grosvente, 600.0);
        QCOMPARE(state.figures().grosstock2 - state.figures().grosvente2, 700.0);
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestDashboardState)
#include "tst_dashboardstate.moc"
