// The rule every reader of sale lines follows: what one line adds to the day it is dated, and
// the credit a line sold on credit stops owing once it is taken back.
#include "records/rowdecoder.h"
#include "records/salemoney.h"
#include "records/salerecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace shop;

namespace {

// A sale line as venteh.php answers it: two pieces at 1,200.
ServerRow line(const QString& idd, const QString& numbon, const QString& retour,
               const QString& verssement = QStringLiteral("0"))
{
    return ServerRow{
        {"idd", idd},      {"id", "7"},       {"codebar", "111"}, {"nomproduit", "Stylo"},
        {"prixt", "1200"}, {"qt", "2"},       {"retour", retour}, {"verssement", verssement},
        {"cridi", "0"},    {"numbon", numbon}};
}

// A line of a day: `changes` over a cash sale of one Coque at 250 on 2026-03-01.
ServerRow dayLine(const QString& idd, const QString& date,
                  std::initializer_list<std::pair<const char*, const char*>> changes = {})
{
    ServerRow row{
        {"idd", idd},     {"id", "3"},           {"codebar", "222"}, {"nomproduit", "Coque"},
        {"prixt", "250"}, {"qt", "1"},           {"retour", "0"},    {"verssement", "0"},
        {"cridi", "0"},   {"numbon", "9" + idd}, {"taille", "NO"},   {"prixbene", "100"},
        {"date", date}};
    for (const auto& [key, value] : changes)
        row.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    return row;
}

// The return line of a sold line, as the counters record it on `date`: its values copied,
// "(R)" after its name, its unit price as `retour`, the barcode as its bon.
ServerRow returnLine(const QString& idd, const ServerRow& sold, const QString& date)
{
    ServerRow row = sold;
    row.insert("idd", idd);
    row.insert("date", date);
    row.insert("nomproduit", sold.value(u"nomproduit") + u"(R)");
    row.insert("retour", sold.value(u"prixt"));
    row.insert("numbon", sold.value(u"codebar"));
    return row;
}

ServerRow marked(ServerRow sold)
{
    sold.insert("retour", sold.value(u"prixt"));
    return sold;
}

// The same lines as one decoded answer holds them.
QList<ServerRow> decoded(const QList<ServerRow>& lines)
{
    QJsonArray rows;
    for (const ServerRow& line : lines) {
        QJsonObject object;
        for (const QString& key : line.keys())
            object.insert(key, line.value(key));
        rows.append(object);
    }
    const Result<QList<ServerRow>> answer =
        decodeRows(QJsonDocument(rows).toJson(QJsonDocument::Compact), "utf-8");
    return answer ? *answer : QList<ServerRow>();
}

ServerRow credit(const QString& id, const QString& numbon, const QString& product,
                 const QString& prixt, const QString& cridii)
{
    return ServerRow{{"id", id},
                     {"numbon", numbon},
                     {"nomproduit", product},
                     {"prixt", prixt},
                     {"cridii", cridii}};
}

} // namespace

class TestSaleMoney : public QObject
{
    Q_OBJECT

private slots:
    // Lines as the counters, the today's panel and the line edit leave them, each read within
    // its list: takings and money given back on the line's own day.
    void moneyOfALine_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<int>("at");
        QTest::addColumn<double>("takings");
        QTest::addColumn<double>("givenBack");
        QTest::addColumn<bool>("piecesBack");
        const ServerRow sold = line("1", "5551", "0");
        const ServerRow marked = line("1", "5551", "1200");
        // The return line of the marked sale: the barcode as its bon number.
        const ServerRow record = line("2", "111", "1200");
        QTest::newRow("a sale") << QList<ServerRow>{sold} << 0 << 2400.0 << 0.0 << false;
        QTest::newRow("returned by its mark only: same day")
            << QList<ServerRow>{marked} << 0 << 2400.0 << 2400.0 << true;
        QTest::newRow("returned with a return line: the sale stays on its day")
            << QList<ServerRow>{marked, record} << 0 << 2400.0 << 0.0 << false;
        QTest::newRow("the return line: money back on its day")
            << QList<ServerRow>{marked, record} << 1 << 0.0 << 2400.0 << true;
        ServerRow renamed = record;
        renamed.insert("nomproduit", "Stylo bleu");
        QTest::newRow("a renamed return line is still one")
            << QList<ServerRow>{marked, renamed} << 1 << 0.0 << 2400.0 << true;
        QTest::newRow("on credit: only what was paid goes back")
            << QList<ServerRow>{line("1", "5551", "1200", "500")} << 0 << 500.0 << 500.0 << true;
        // A payment line: no price, no pieces; a downward correction takes money off.
        ServerRow payment = line("4", "0012457545421", "0", "1000");
        payment.insert("prixt", "0");
        payment.insert("qt", "0");
        QTest::newRow("a credit payment")
            << QList<ServerRow>{payment} << 0 << 1000.0 << 0.0 << false;
        payment.insert("verssement", "-500");
        QTest::newRow("a payment corrected downwards")
            << QList<ServerRow>{payment} << 0 << -500.0 << 0.0 << false;
        QTest::newRow("a return price typed: part of it, pieces kept")
            << QList<ServerRow>{line("1", "5551", "300")} << 0 << 2400.0 << 600.0 << false;
        QTest::newRow("a return price above the price: never more than paid")
            << QList<ServerRow>{line("1", "5551", "5000")} << 0 << 2400.0 << 2400.0 << true;
        // One return line records one marked line of its lot, the newest: the earlier mark
        // stands alone, as a return on its own day.
        QTest::newRow("two marked lines, one return line")
            << QList<ServerRow>{marked, line("3", "5552", "1200"), record} << 0 << 2400.0 << 2400.0
            << true;
        QTest::newRow("two marked lines, the newest recorded")
            << QList<ServerRow>{marked, line("3", "5552", "1200"), record} << 1 << 2400.0 << 0.0
            << false;
    }
    void moneyOfALine()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(int, at);
        QFETCH(double, takings);
        QFETCH(double, givenBack);
        QFETCH(bool, piecesBack);
        const sale::ReturnRecords records(lines);
        const Result<sale::LineMoney> money =
            sale::lineMoney(lines.at(at), records.elsewhere(lines.at(at)));
        QVERIFY(money);
        QCOMPARE(money->takings, takings);
        QCOMPARE(money->givenBack, givenBack);
        QCOMPARE(money->count.piecesBack, piecesBack);
    }

    // Lines of several days, as the counters, the today's panel and the line edit leave
    // them: which marked line a return line records decides the day each return counts on.
    // Each line's money on its own day, read from the rows the program built and from a
    // decoded answer alike: the day-1 lines keep what they had when their day closed.
    void pairingAcrossDays_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<QList<double>>("takings");   // by line
        QTest::addColumn<QList<double>>("givenBack"); // by line
        const ServerRow one = dayLine("1", "2026-03-01");
        const ServerRow three = dayLine("2", "2026-03-01", {{"qt", "3"}});
        // Day 1: one Coque and three Coques sold, the one returned from the panel (its mark
        // only, that day); day 2: the three returned by bon (a return line, then the mark).
        QTest::newRow("the return line records the line it copies, not the earliest")
            << QList<ServerRow>{marked(one), marked(three), returnLine("3", three, "2026-03-02")}
            << QList<double>{250, 750, 0} << QList<double>{250, 0, 750};
        // Day 1 a Stylo sold and returned from the panel, day 2 one sold, day 3 F3 takes it.
        const ServerRow second = dayLine("2", "2026-03-02");
        QTest::newRow("the newest line of an earlier day")
            << QList<ServerRow>{marked(one), marked(second), returnLine("3", second, "2026-03-03")}
            << QList<double>{250, 250, 0} << QList<double>{250, 0, 250};
        // A return price typed in the line edit of a day-1 line gives back on day 1 and never
        // takes the pair of the return line of another line.
        const ServerRow typed = dayLine("1", "2026-03-01", {{"retour", "100"}});
        QTest::newRow("a typed return price takes no return line")
            << QList<ServerRow>{typed, marked(second), returnLine("3", second, "2026-03-03")}
            << QList<double>{250, 250, 0} << QList<double>{100, 0, 250};
        // A return line of a line of other values (another price) records nothing here.
        QTest::newRow("values that differ: no pair")
            << QList<ServerRow>{marked(one),
                                returnLine("3", dayLine("9", "2026-03-01", {{"prixt", "300"}}),
                                           "2026-03-02")}
            << QList<double>{250, 0} << QList<double>{250, 300};
        // F3 of a line of the day records a return line too: its mark is recorded by it.
        QTest::newRow("F3 on the day of the sale")
            << QList<ServerRow>{marked(one), returnLine("3", one, "2026-03-01")}
            << QList<double>{250, 0} << QList<double>{0, 250};
        // A manual line (no product: barcode and bon "0") returned from the panel is a sale
        // taken back on its day, not a return line.
        const ServerRow manual =
            dayLine("1", "2026-03-01",
                    {{"codebar", "0"}, {"numbon", "0"}, {"prixt", "200"}, {"retour", "200"}});
        QTest::newRow("a manual line returned from the panel")
            << QList<ServerRow>{manual} << QList<double>{200} << QList<double>{200};
        const ServerRow repair = dayLine(
            "1", "2026-03-01",
            {{"codebar", "0"}, {"numbon", "0"}, {"nomproduit", "reparation"}, {"prixt", "1500"}});
        QTest::newRow("a manual line returned a later day records its return")
            << QList<ServerRow>{marked(repair), returnLine("2", repair, "2026-03-02")}
            << QList<double>{1500, 0} << QList<double>{0, 1500};
        // A line on credit, nothing paid at the counter and 400 paid later on its row: the
        // return line gives back the 400 on its day.
        const ServerRow owed = dayLine("1", "2026-03-01", {{"prixt", "1000"}, {"cridi", "1000"}});
        ServerRow refund = returnLine("2", owed, "2026-03-04");
        refund.insert("verssement", "400");
        QTest::newRow("a credit line's return gives back what was paid later")
            << QList<ServerRow>{marked(owed), refund} << QList<double>{0, 0}
            << QList<double>{0, 400};
        // A return price of 100 typed on five pieces at 300, 1,000 of them paid: 500 back.
        const ServerRow part =
            dayLine("1", "2026-03-01",
                    {{"prixt", "300"}, {"qt", "5"}, {"verssement", "1000"}, {"retour", "100"}});
        QTest::newRow("a typed return price: that price for each piece, whole DA")
            << QList<ServerRow>{part} << QList<double>{1000} << QList<double>{500};
    }
    void pairingAcrossDays()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(QList<double>, takings);
        QFETCH(QList<double>, givenBack);
        for (const QList<ServerRow>& read : {lines, decoded(lines)}) {
            QCOMPARE(read.size(), lines.size());
            const sale::ReturnRecords records(read);
            for (qsizetype i = 0; i < read.size(); ++i) {
                const Result<sale::LineMoney> money =
                    sale::lineMoney(read.at(i), records.elsewhere(read.at(i)));
                QVERIFY(money);
                QCOMPARE(money->takings, takings.at(i));
                QCOMPARE(money->givenBack, givenBack.at(i));
            }
        }
    }

    // The stored rows of two stories of three days are byte for byte the same without names.
    // A: day 1 a Stylo sold (1), day 2 one sold (2) and taken back from the today's panel (its
    // mark only), day 3 F3 takes line 1. B: line 1 taken back from the panel on day 1, line 2
    // by F3 on day 3. Without names both read as B; a return line that names its sold line
    // tells them apart. And once named, no later edit of either line pairs them otherwise.
    void namedPairing_data()
    {
        QTest::addColumn<QList<ServerRow>>("lines");
        QTest::addColumn<QList<double>>("takings");   // by line
        QTest::addColumn<QList<double>>("givenBack"); // by line
        const ServerRow one = dayLine("1", "2026-03-01");
        const ServerRow two = dayLine("2", "2026-03-02");
        const auto naming = [](ServerRow line, const QString& idd) {
            line.insert("rendu", idd);
            return line;
        };
        const ServerRow r = returnLine("3", two, "2026-03-03");
        QTest::newRow("unnamed: ambiguous, read as the newest line of an earlier day")
            << QList<ServerRow>{marked(one), marked(two), r} << QList<double>{250, 250, 0}
            << QList<double>{250, 0, 250};
        QTest::newRow("story A named: F3 took line 1")
            << QList<ServerRow>{marked(one), marked(two), naming(r, "1")}
            << QList<double>{250, 250, 0} << QList<double>{0, 250, 250};
        QTest::newRow("story B named: F3 took line 2")
            << QList<ServerRow>{marked(one), marked(two), naming(r, "2")}
            << QList<double>{250, 250, 0} << QList<double>{250, 0, 250};
        // Day 1 three Coques (750, cost 150 each) cash; day 2 the bon taken back; day 3 the
        // day-1 line's cost corrected in the history: day 1 stays 750, day 2 gives back 750.
        const ServerRow three = dayLine("4", "2026-03-01", {{"qt", "3"}, {"prixg", "150"}});
        const ServerRow back = naming(returnLine("5", three, "2026-03-02"), "4");
        ServerRow costEdited = marked(three);
        costEdited.insert("prixg", "140");
        costEdited.insert("prixbene", "110");
        QTest::newRow("a cost edit of a returned line moves no takings")
            << QList<ServerRow>{costEdited, back} << QList<double>{750, 0} << QList<double>{0, 750};
        // A quantity edit of the returned line: its own day as edited, the return as given.
        ServerRow qtEdited = marked(three);
        qtEdited.insert("qt", "2");
        QTest::newRow("a quantity edit of a returned line changes its own day only")
            << QList<ServerRow>{qtEdited, back} << QList<double>{500, 0} << QList<double>{0, 750};
        // A price edit of a returned line keeps its mark (the line edit makes the mark follow
        // the price): the return line still records it.
        ServerRow priceEdited = three;
        priceEdited.insert("prixt", "300");
        priceEdited.insert("retour", "300");
        QTest::newRow("a price edit of a returned line")
            << QList<ServerRow>{priceEdited, back} << QList<double>{900, 0}
            << QList<double>{0, 750};
        // A named return line never takes another line by values, nor a mark of the same day
        // without a name.
        QTest::newRow("a mark no return line names is a same-day return")
            << QList<ServerRow>{marked(one), marked(dayLine("6", "2026-03-01")),
                                naming(returnLine("7", one, "2026-03-02"), "1")}
            << QList<double>{250, 250, 0} << QList<double>{0, 250, 250};
    }
    void namedPairing() { pairingAcrossDays(); }

    // A line sold on credit taken back: all that was paid for it goes back, at the counter
    // and later on its credit row, and that row is closed (deleted), never marked paid.
    void creditOfAReturnedLine_data()
    {
        QTest::addColumn<QString>("verssement");
        QTest::addColumn<QString>("cridi");
        QTest::addColumn<QList<ServerRow>>("credits");
        QTest::addColumn<bool>("onCredit");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("row"); // the credit row closed; empty: none
        // Two pens at 1,200 (2,400).
        QTest::newRow("paid at the counter only")
            << "500"
            << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "500")} << true
            << qint64(500) << "4";
        QTest::newRow("nothing at the counter, 400 paid later")
            << "0"
            << "1200" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "400")} << true
            << qint64(400) << "4";
        QTest::newRow("500 at the counter, 200 later")
            << "500"
            << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "700")} << true
            << qint64(700) << "4";
        QTest::newRow("the product's row of the bon")
            << "500"
            << "0"
            << QList<ServerRow>{credit("3", "5551", "Cahier", "900", "0"),
                                credit("4", "5551", "Stylo", "2400", "500")}
            << true << qint64(500) << "4";
        QTest::newRow("never past the row's price")
            << "500"
            << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "3000")} << true
            << qint64(2400) << "4";
        QTest::newRow("a row paid in full is closed too")
            << "500"
            << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "2400")} << true
            << qint64(2400) << "4";
        ServerRow one = credit("5", "5551", "Stylo", "1200", "0");
        one.insert("qt", "1");
        ServerRow two = credit("6", "5551", "Stylo", "2400", "100");
        two.insert("qt", "2");
        QTest::newRow("the row of the line's quantity")
            << "0"
            << "1200" << QList<ServerRow>{one, two} << true << qint64(100) << "6";
        QTest::newRow("another bon's row is left")
            << "500"
            << "0" << QList<ServerRow>{credit("4", "9999", "Stylo", "2400", "900")} << true
            << qint64(500) << "";
        QTest::newRow("a cash sale owes nothing")
            << "0"
            << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "500")} << false
            << qint64(0) << "";
        // A clothing shop: two sizes of one product on one bon, 500 paid later on the M row.
        // The rows name their lines by barcode and size: the M line takes the M row.
        ServerRow large = credit("7", "5551", "Stylo", "2400", "0");
        large.insert("codebar", "111");
        large.insert("taille", "L");
        ServerRow medium = credit("8", "5551", "Stylo", "2400", "500");
        medium.insert("codebar", "111");
        medium.insert("taille", "M");
        QTest::newRow("two sizes on credit: the row of the line's size")
            << "0"
            << "2400" << QList<ServerRow>{large, medium} << true << qint64(500) << "8";
        // 500 at the counter, its paid total corrected down to 300 on the credit screen since:
        // the row naming the line holds what the shop kept.
        ServerRow corrected = credit("10", "5551", "Stylo", "2400", "300");
        corrected.insert("codebar", "111");
        corrected.insert("taille", "M");
        QTest::newRow("a row corrected below the counter's payment")
            << "500"
            << "0" << QList<ServerRow>{corrected} << true << qint64(300) << "10";
        corrected.insert("cridii", "0");
        QTest::newRow("a row corrected down to nothing")
            << "500"
            << "0" << QList<ServerRow>{corrected} << true << qint64(0) << "10";
        // A row naming another line of the bon is never taken by the old rule.
        ServerRow other = credit("9", "5551", "Stylo", "2400", "900");
        other.insert("codebar", "999");
        QTest::newRow("a row naming another line is left")
            << "500"
            << "0" << QList<ServerRow>{other} << true << qint64(500) << "";
    }
    void creditOfAReturnedLine()
    {
        QFETCH(QString, verssement);
        QFETCH(QString, cridi);
        QFETCH(QList<ServerRow>, credits);
        QFETCH(bool, onCredit);
        QFETCH(qint64, paid);
        QFETCH(QString, row);
        ServerRow sold = line("1", "5551", "1200", verssement);
        sold.insert("cridi", cridi);
        sold.insert("taille", "M");
        for (const char* key : {"prixg", "prixbene", "prixbene2", "prixg2"})
            sold.insert(QString::fromLatin1(key), "100");
        const sale::ReturnedCredit found = sale::returnedCredit(sold, credits);
        QCOMPARE(found.credit, onCredit);
        QCOMPARE(found.paid, paid);
        QCOMPARE(found.row, row);
        // The return line carries what goes back.
        const Result<FormFields> form =
            sale::returnLineForm(sold, 0, false, {}, QDateTime(QDate(2026, 3, 2), QTime(10, 0)),
                                 onCredit ? std::optional<qint64>(found.paid) : std::nullopt);
        QVERIFY(form);
        // What the return line gives back by the money rule is what was paid for it.
        ServerRow returned;
        for (const auto& [key, value] : *form)
            returned.insert(key, value);
        returned.insert("prixt", sold.value(u"prixt"));
        const Result<sale::LineMoney> money = sale::lineMoney(returned, false);
        QVERIFY(money);
        QCOMPARE(money->givenBack, onCredit ? double(paid) : 2400.0);
        bool names = false;
        for (const auto& [key, value] : *form) {
            if (key == u"verssement")
                QCOMPARE(value, onCredit ? QString::number(paid) : verssement);
            // It names the sold line it gives back.
            if (key == u"rendu")
                names = value == u"1";
        }
        QVERIFY(names);
    }

    // Rows made before rows named their line, on bon "0" of two clients: Ali's return takes
    // Ali's row, never Badr's, even when Badr's fits the line better or comes first.
    void oldRowOfAnotherClientIsLeft()
    {
        ServerRow sold = line("1", "0", "0", "500");
        sold.insert("nom", "Ali");
        ServerRow badr = credit("4", "0", "Stylo", "2400", "500");
        badr.insert("nom", "Badr");
        ServerRow ali = credit("5", "0", "Stylo", "2400", "900");
        ali.insert("nom", "Ali");
        QCOMPARE(sale::returnedCredit(sold, {badr, ali}).row, "5");
        QCOMPARE(sale::returnedCredit(sold, {badr}).row, "");
        QCOMPARE(sale::returnedCredit(sold, {badr}).paid, 500);
    }
};

QTEST_MAIN(TestSaleMoney)
#include "tst_salemoney.moc"
