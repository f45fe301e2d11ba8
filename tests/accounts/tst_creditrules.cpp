/*
 * Unit tests for the credit rules, run with no widgets, on rows built by the credit fixtures. They
 * check how owed and paid figures are summed over all clients, over one chosen client and over the
 * rows still owing. They check when a typed payment or paid total is accepted and what new total
 * it gives. They also check the exact form fields, in order, of a payment line and of a settled
 * line built at a fixed moment.
 */
#include "accounts/creditrules.h"
#include "creditfixtures.h"

#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Reduces rows to their id values, in order, so a case can compare which rows came back and in
// what sequence.
QStringList ids(const QList<ServerRow>& rows)
{
    QStringList list;
    for (const ServerRow& row : rows)
        list << row.value(u"id");
    return list;
}

} // namespace

class TestCreditRules : public QObject
{
    Q_OBJECT

private slots:
    // The all-clients sums read whole numbers; a bad row stops them with what was reached.
    void sommeAddsOwedAndPaid()
    {
        const credit::AllTotals sums =
            credit::somme({creditRow("1", "a", "900", "300"), creditRow("2", "b", "500", "600"),
                           creditRow("3", "a", "100", "0")});
        // Each row owes its price less its paid amount: 600, -100 and 100, so an overpaid row
        // lowers the total.
        QCOMPARE(sums.outstanding, 600 - 100 + 100);
        QCOMPARE(sums.paid, 900);
        QVERIFY(sums.error.isEmpty());

        const credit::AllTotals stopped =
            credit::somme({creditRow("1", "a", "900", "300"), creditRow("2", "b", "900.0", "0"),
                           creditRow("3", "a", "100", "0")});
        // Row 2's paid text "900.0" is not a whole number, so only row 1's 600 and 300 are kept
        // and row 3 is never reached. The error quotes the text that stopped the sums.
        QCOMPARE(stopped.outstanding, 600);
        QCOMPARE(stopped.paid, 300);
        QVERIFY(stopped.error.contains("900.0"));
    }

    // Rows of one client key, in order, summed as reals, named after the last one; a key
    // that merely contains the chosen one is another client.
    void clientChoiceTakesEveryRowOfTheKey()
    {
        // The fifth argument names the row. Row 2's key "Karim 2" contains "Karim" but is not
        // equal to it, so it must stay out of the choice.
        const QList<ServerRow> rows{creditRow("1", "Karim", "900", "0", "Karim B"),
                                    creditRow("2", "Karim 2", "50", "0"),
                                    creditRow("3", "Karim", "700", "300.5", "Karim A"),
                                    creditRow("4", "Karim", "100", "0", "Karim C")};
        const credit::ClientChoice choice = credit::chooseClient(rows, "Karim");
        QCOMPARE(ids(choice.rows), QStringList({"1", "3", "4"}));
        // 900 + (700 - 300.5) + 100 = 1399.5. Here a fractional paid text is read as a real
        // instead of stopping the sums.
        QCOMPARE(choice.outstanding, 900 + 399.5 + 100);
        QCOMPARE(choice.paid, 300.5);
        // The name comes from the last matching row, row 4, not the first.
        QCOMPARE(choice.name.value_or("?"), "Karim C");

        // A key with no row gives no rows and no name at all, not an empty one.
        const credit::ClientChoice none = credit::chooseClient(rows, "Nadia");
        QVERIFY(none.rows.isEmpty());
        QVERIFY(!none.name);
    }

    void owedCell_data()
    {
        QTest::addColumn<QString>("prixt");
        QTest::addColumn<QString>("cridii");
        QTest::addColumn<QString>("owed");
        QTest::addColumn<bool>("green");
        QTest::newRow("settled") << "900"
                                 << "900"
                                 << "0.0" << true;
        // Green needs the paid text to equal the price text. "900.0" against "900" owes 0.0 and is
        // still not green.
        QTest::newRow("same amount, other text") << "900"
                                                 << "900.0"
                                                 << "0.0" << false;
        QTest::newRow("part paid") << "900"
                                   << "300"
                                   << "600.0" << false;
        // Paying more than the price shows a negative owed amount, not green.
        QTest::newRow("overpaid") << "900"
                                  << "1000"
                                  << "-100.0" << false;
    }
    void owedCell()
    {
        QFETCH(QString, prixt);
        QFETCH(QString, cridii);
        QFETCH(QString, owed);
        QFETCH(bool, green);
        const ServerRow row = creditRow("1", "a", prixt, cridii);
        // "?" would show if no owed text came back, so any row here must produce one.
        QCOMPARE(credit::owedText(row).valueOr("?"), owed);
        QCOMPARE(credit::shownSettled(row), green);
    }

    // Only rows still owing, with their sums; a row that does not read prints nothing.
    void openRowsOfEveryClient()
    {
        const Result<credit::OpenRows> open =
            credit::openRows({creditRow("1", "a", "900", "900"), creditRow("2", "b", "700", "300"),
                              creditRow("3", "a", "500", "600"), creditRow("4", "c", "500", "0")});
        QVERIFY(open);
        QCOMPARE(ids(open->rows), QStringList({"2", "4"}));
        // Row 1 is settled and row 3 is overpaid, so only rows 2 and 4 stay. They owe 400 + 500 =
        // 900 and paid 300 + 0.
        QCOMPARE(open->outstanding, 900);
        QCOMPARE(open->paid, 300);
        // A single paid text that does not read fails the whole result.
        QVERIFY(!credit::openRows({creditRow("1", "a", "900", "x")}));
    }

    void payment_data()
    {
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("total"); // -1: refused
        QTest::newRow("part") << qint64(0) << "300" << qint64(300);
        QTest::newRow("whole") << qint64(0) << "900" << qint64(900);
        QTest::newRow("rest") << qint64(600) << "300" << qint64(900);
        // 600 already paid plus 900 is 1500, above the price of 900.
        QTest::newRow("above the price") << qint64(600) << "900" << qint64(-1);
        // A negative amount is taken as a correction while the new total stays at 0 or above.
        QTest::newRow("correction down") << qint64(600) << "-600" << qint64(0);
        QTest::newRow("below zero") << qint64(0) << "-5" << qint64(-1);
        QTest::newRow("decimal") << qint64(0) << "900.0" << qint64(-1);
        QTest::newRow("empty") << qint64(0) << "" << qint64(-1);
        QTest::newRow("blank inside") << qint64(0) << "3 00" << qint64(-1);
        // 600 plus the largest qint64 cannot be held in a qint64, and such a payment is refused.
        QTest::newRow("huge") << qint64(600) << "9223372036854775807" << qint64(-1);
    }
    void payment()
    {
        QFETCH(qint64, paid);
        QFETCH(QString, typed);
        QFETCH(qint64, total);
        qint64 newTotal = -1;
        // The price is 900 in every row. newTotal is compared only when the payment is accepted.
        const auto refused = credit::checkPayment(paid, 900, typed, &newTotal);
        // No refusal means accepted. A refusal's French text must name the price or the word
        // "entier".
        QCOMPARE(!refused, total >= 0);
        if (refused)
            QVERIFY(refused->french.contains("900") || refused->french.contains("entier"));
        else
            QCOMPARE(newTotal, total);
    }

    void paidTotal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("the price") << "900" << true;
        QTest::newRow("above") << "1000" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("decimal") << "12.5" << false;
        QTest::newRow("empty") << "" << false;
    }
    void paidTotal()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // A paid total must be a whole number from 0 up to the price of 900.
        QCOMPARE(!credit::checkPaidTotal(900, typed), accepted);
    }

    // The settle check compares the typed text with the row's price text.
    void settleCheckByText()
    {
        const QList<ServerRow> rows{creditRow("1", "a", "900", "0"),
                                    creditRow("2", "a", "900", "0")};
        // Rows are found by id and the typed text is compared with the price text. So "0900"
        // matches nothing, though it is the same number.
        QCOMPARE(credit::settledRow(rows, "2", "900").value_or(ServerRow()).value(u"id"), "2");
        QVERIFY(!credit::settledRow(rows, "2", "0900"));
        QVERIFY(!credit::settledRow(rows, "3", "900"));
    }

    void paymentAndSettledLines()
    {
        // A fixed moment, so the time-derived fields below are exact.
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 37));
        const Result<FormFields> line = credit::paymentLine("Samir", "300", now);
        QVERIFY(line);
        QStringList keys;
        for (const auto& [key, value] : *line)
            keys << key;
        // The keys are compared as an ordered list: the field order of a payment line is part of
        // what is checked.
        QCOMPARE(keys, QStringList({"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar",
                                    "time", "unm", "user", "taille", "numbon", "verssement",
                                    "cridi", "retour", "qt", "prixg2", "priixbini2"}));
        const auto value = [](const FormFields& form, const QString& key) {
            for (const auto& [k, v] : form)
                if (k == key)
                    return v;
            return QStringLiteral("<absent>");
        };
        QCOMPARE(value(*line, "id"), "Verrsement");
        QCOMPARE(value(*line, "codebar"), " 0");
        // For 10:37 on 14 December 2026 this is 2 × 37 × 2026 × 14 × 12 = 25187232, built from the
        // minute, year, day and month, with no hour.
        QCOMPARE(value(*line, "unm"), QString::number(2LL * 37 * 2026 * 14 * 12));
        QCOMPARE(value(*line, "user"), "Samir");
        QCOMPARE(value(*line, "taille"), "null");
        QCOMPARE(value(*line, "numbon"), "0012457545421");
        QCOMPARE(value(*line, "verssement"), "300");
        QCOMPARE(value(*line, "time"), "Mon, Dec 14, 2026");

        // "Tapis 4", prixg and priixbini follow from the fixture row. Here id is "0" and the row's
        // own id travels under "credit".
        const FormFields settled = credit::settledLine(creditRow("4", "a", "900", "0"), now);
        QCOMPARE(settled, (FormFields{{"id", "0"},
                                      {"nomproduit", "Tapis 4"},
                                      {"prixg", "600"},
                                      {"prixt", "900"},
                                      {"priixbini", "300"},
                                      {"time", "Mon, Dec 14, 2026"},
                                      {"credit", "4"}}));
    }
};

QTEST_GUILESS_MAIN(TestCreditRules)
#include "tst_creditrules.moc"
