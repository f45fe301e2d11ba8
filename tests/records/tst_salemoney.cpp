// The rule every reader of sale lines follows: what one line adds to the day it is dated, and
// the credit a line sold on credit stops owing once it is taken back.
#include "records/salemoney.h"
#include "records/salerecord.h"

#include <QTest>

using namespace shop;

namespace {

// A sale line as venteh.php answers it: two pieces at 1,200.
ServerRow line(const QString& idd, const QString& numbon, const QString& retour,
               const QString& verssement = QStringLiteral("0"))
{
    return ServerRow{{"idd", idd},           {"id", "7"},         {"codebar", "111"},
                     {"nomproduit", "Stylo"}, {"prixt", "1200"},   {"qt", "2"},
                     {"retour", retour},      {"verssement", verssement},
                     {"cridi", "0"},          {"numbon", numbon}};
}

ServerRow credit(const QString& id, const QString& numbon, const QString& product,
                 const QString& prixt, const QString& cridii)
{
    return ServerRow{{"id", id}, {"numbon", numbon}, {"nomproduit", product}, {"prixt", prixt},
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
        QTest::newRow("a return price typed: part of it, pieces kept")
            << QList<ServerRow>{line("1", "5551", "300")} << 0 << 2400.0 << 600.0 << false;
        QTest::newRow("a return price above the price: never more than paid")
            << QList<ServerRow>{line("1", "5551", "5000")} << 0 << 2400.0 << 2400.0 << true;
        // One return line records one marked line of its lot, the earlier: the later mark
        // stands alone, as a return on its own day.
        QTest::newRow("two marked lines, one return line")
            << QList<ServerRow>{marked, line("3", "5552", "1200"), record} << 1 << 2400.0
            << 2400.0 << true;
    }
    void moneyOfALine()
    {
        QFETCH(QList<ServerRow>, lines);
        QFETCH(int, at);
        QFETCH(double, takings);
        QFETCH(double, givenBack);
        QFETCH(bool, piecesBack);
        const sale::ReturnRecords records(lines);
        const Result<sale::LineMoney> money = sale::lineMoney(lines.at(at), records.elsewhere(lines.at(at)));
        QVERIFY(money);
        QCOMPARE(money->takings, takings);
        QCOMPARE(money->givenBack, givenBack);
        QCOMPARE(money->count.piecesBack, piecesBack);
    }

    // A line sold on credit taken back: only what was paid goes back, and the client's credit
    // row of that bon stops counting the rest.
    void creditLoweredByTheRest_data()
    {
        QTest::addColumn<QString>("verssement");
        QTest::addColumn<QString>("cridi");
        QTest::addColumn<QList<ServerRow>>("credits");
        QTest::addColumn<QStringList>("post"); // nom, cridi; empty: nothing to post
        // Two pens at 1,200, 500 paid: 1,900 no longer owed.
        QTest::newRow("paid part")
            << "500" << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "500")}
            << QStringList{"4", "2400"};
        QTest::newRow("nothing paid")
            << "0" << "1200" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "0")}
            << QStringList{"4", "2400"};
        QTest::newRow("the product's row of the bon")
            << "500" << "0"
            << QList<ServerRow>{credit("3", "5551", "Cahier", "900", "0"),
                                credit("4", "5551", "Stylo", "2400", "500")}
            << QStringList{"4", "2400"};
        QTest::newRow("never past the row's price")
            << "500" << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "1500")}
            << QStringList{"4", "2400"};
        QTest::newRow("a row already settled is left")
            << "500" << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "2400")}
            << QStringList{};
        QTest::newRow("another bon's row is left")
            << "500" << "0" << QList<ServerRow>{credit("4", "9999", "Stylo", "2400", "500")}
            << QStringList{};
        QTest::newRow("a cash sale owes nothing")
            << "0" << "0" << QList<ServerRow>{credit("4", "5551", "Stylo", "2400", "500")}
            << QStringList{};
    }
    void creditLoweredByTheRest()
    {
        QFETCH(QString, verssement);
        QFETCH(QString, cridi);
        QFETCH(QList<ServerRow>, credits);
        QFETCH(QStringList, post);
        ServerRow sold = line("1", "5551", "1200", verssement);
        sold.insert("cridi", cridi);
        const std::optional<FormFields> form = sale::creditLowering(sold, credits);
        if (post.isEmpty()) {
            QVERIFY(!form);
            return;
        }
        QVERIFY(form);
        QCOMPARE(*form, (FormFields{{"nom", post.at(0)}, {"cridi", post.at(1)}}));
    }
};

QTEST_MAIN(TestSaleMoney)
#include "tst_salemoney.moc"
