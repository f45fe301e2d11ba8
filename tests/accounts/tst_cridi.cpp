#include "accounts/creditpayment.h"
#include "accounts/creditrules.h"
#include "accounts/cridi.h"
#include "creditfixtures.h"
#include "fixtures.h"
#include "menupick.h"
#include "pdfcheck.h"
#include "platform/recordingprintservice.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stockfixtures.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/listtable.h"
#include "widgets/suggestionfield.h"

#include <QDialog>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// Karim owes on rows 1 (nothing paid), 2 (600 paid) and 3 (settled); Nadia's rows are
// overpaid (5) and paid in a text that is not a whole number (4), which stops the sums.
QList<QJsonObject> creditRows(const QString& paidOnFirst = "0", bool unreadable = true)
{
    QList<QJsonObject> rows{creditJson("1", "Karim", "900", paidOnFirst, "Karim"),
                            creditJson("2", "Karim", "900", "600", "Karim"),
                            creditJson("3", "Karim", "900", "900", "Karim B."),
                            creditJson("5", "Nadia", "900", "1000", "Nadia")};
    if (unreadable)
        rows.append(creditJson("4", "Nadia", "900", "900.0", "Nadia"));
    return rows;
}

// creditRows() as the server holds them once row `id` is paid `total` on 2026-12-14, or once
// it is gone.
QByteArray storedAfter(const QString& id, const QString& total, bool gone = false)
{
    QList<QJsonObject> rows;
    for (QJsonObject row : creditRows()) {
        if (row["id"].toString() == id) {
            if (gone)
                continue;
            row["cridii"] = total;
            row["datecridi"] = "2026-12-14";
        }
        rows.append(row);
    }
    return rowsJson(rows);
}

// Karima owes on rows 7 (500, 100 paid) and 8 (400, nothing paid), as the server holds them
// with `paid7` on row 7, paid on `paidDay`, and row 8 while `with8`.
QList<QJsonObject> karimaRows(const QString& paid7 = "100", const QString& paidDay = {},
                              bool with8 = true)
{
    QJsonObject seven = creditJson("7", "0555", "500", paid7, "Karima");
    seven["datecridi"] = paidDay;
    QList<QJsonObject> rows{creditJson("1", "Karim", "900", "0", "Karim"), seven};
    if (with8)
        rows.append(creditJson("8", "0555", "400", "0", "Karima"));
    return rows;
}

QString cell(ListTable* table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

QColor ground(ListTable* table, int row, int column)
{
    return table->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
}

constexpr int kOwedInAll = 5;    // the all-rows table's "Crèdit:" column
constexpr int kMenuColumn = 7;   // the client table's last one
constexpr int kPaidInClient = 3; // the client table's "Versement" column
constexpr int kOwedInClient = 4;
constexpr int kPaidDayInClient = 5; // "D/péimont:"

} // namespace

class TestCridi : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_case = 0;
    RecordingPeer m_peer;
    QDateTime m_now{QDate(2026, 12, 14), QTime(10, 37)};

    std::unique_ptr<cridi> open()
    {
        auto screen = std::make_unique<cridi>();
        if (!QTest::qWaitFor([&] { return screen->listsLoaded(); }))
            qWarning("the credit screen did not load");
        return screen;
    }

    // The screen with Karim chosen and no request recorded.
    std::unique_ptr<cridi> openKarim()
    {
        auto screen = open();
        // The choice starts a reload: once it is answered, no read of this case is still on
        // its way to the peer, and the next read the screen starts is a request of its own.
        QSignalSpy read(screen.get(), &cridi::listsRead);
        screen->chooseClient("Karim");
        if (!read.wait())
            qWarning("the reload of the choice was not answered");
        m_peer.clearRequests();
        return screen;
    }

    static void click(QDialog* dialog, const char* button)
    {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    // The screen shown with Karima picked from the search field's suggestions.
    std::unique_ptr<cridi> openKarima()
    {
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(karimaRows())});
        auto screen = open();
        screen->resize(1200, 700);
        screen->show();
        QSignalSpy read(screen.get(), &cridi::listsRead);
        if (!testing::pickSuggestion(screen->searchField(), "0555", 0) || !read.wait())
            qWarning("Karima was not chosen");
        m_peer.clearRequests();
        return screen;
    }

    // Taps the menu cell of a client row and the entry holding `entry`, as a person does;
    // answers the dialog it opened, if any.
    static QDialog* fromMenu(cridi& screen, int row, const QString& entry)
    {
        pickFromMenu(screen.clientTable(), row, kMenuColumn, entry);
        QDialog* opened = nullptr;
        for (QDialog* dialog : screen.findChildren<QDialog*>()) {
            if (dialog->isVisible())
                opened = dialog;
        }
        return opened;
    }

    // Types a payment and presses "OK" with the mouse.
    static void pay(QDialog* dialog, const QString& amount)
    {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), amount);
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
    }

    // The header's client: her name, what she owes, what she paid.
    static QStringList header(cridi& screen)
    {
        return {screen.nameLabel()->text(), screen.totalLabel(2)->text().section(':', 1),
                screen.totalLabel(3)->text().section(':', 1)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        PreferenceStore::useFile(m_dir.filePath("p.json"));
        PreferenceStore& prefs = PreferenceStore::instance();
        prefs.setText(keys::langage, values::francer);
        prefs.setText(keys::boutique, "Boutique Nour");
        prefs.setText(keys::user, "Samir");
        prefs.setText(keys::logo, writeLogo(m_dir));
        pointServerAt(m_peer.baseUrl());
        Clock::setFixed(m_now);
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(creditRows())});
        for (const char* script : {"cridi2.php", "cridi3.php", "advente.php"})
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
    }

    void cleanupTestCase()
    {
        Clock::reset();
        QTest::qWait(300);
    }

    void init()
    {
        // Each case keeps its unfinished payments apart: one left by an earlier case, still
        // on its way or stopped, would hold its row in the next.
        const QString kept = m_dir.filePath(QStringLiteral("kept%1").arg(++m_case));
        QVERIFY(QDir().mkpath(kept));
        CreditPayment::useFolder(kept);
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(creditRows())});
        m_peer.clearRequests();
    }

    // Every row with what it owes: green only when the two texts are equal.
    void allRowsAndTheirTotals()
    {
        auto screen = open();
        QCOMPARE(screen->shownTable(), screen->allTable());
        ListTable* table = screen->allTable();
        QCOMPARE(table->model()->rowCount(), 5);
        QCOMPARE(cell(table, 0, 0), "Karim");
        QCOMPARE(cell(table, 0, 3), "900.0");
        QCOMPARE(cell(table, 1, kOwedInAll), "300.0");
        QCOMPARE(cell(table, 2, kOwedInAll), "0.0");
        QCOMPARE(ground(table, 2, kOwedInAll), QColor(0x4c, 0xaf, 0x50));
        QCOMPARE(cell(table, 3, kOwedInAll), "-100.0");
        QCOMPARE(ground(table, 3, kOwedInAll), QColor(0xf4, 0x43, 0x36));
        QCOMPARE(cell(table, 4, kOwedInAll), "0.0");
        QCOMPARE(ground(table, 4, kOwedInAll), QColor(0xf4, 0x43, 0x36));
        // The sums stop at the row paid "900.0".
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:1100DA");
        QCOMPARE(screen->totalLabel(1)->text(), "versement actuellement:2500DA");
        QCOMPARE(screen->totalLabel(2)->text(), "crèdit de client :0.0DA");
        QCOMPARE(screen->totalLabel(3)->text(), "versement de client :0.0DA");
    }

    // One suggestion per row of a matching key; a choice shows every row of that key.
    void chooseAClient()
    {
        auto screen = open();
        // Picked from the drop-down by a click, after the field once lost the focus.
        QVERIFY(testing::pickSuggestion(screen->searchField(), "ARI", 1));
        const QList<Suggestion> offered = screen->searchField()->suggestions();
        QCOMPARE(offered.size(), 3);
        QCOMPARE(offered.first().title, "nom:Karim   ");
        QCOMPARE(offered.first().subtitle, "Karim");
        QCOMPARE(screen->shownTable(), screen->clientTable());
        QCOMPARE(screen->clientRows().size(), 3);
        QCOMPARE(screen->nameLabel()->text(), "Karim B.");
        QCOMPARE(screen->totalLabel(2)->text(), "crèdit de client :1200.0DA");
        QCOMPARE(screen->totalLabel(3)->text(), "versement de client :1500.0DA");
        QCOMPARE(screen->searchField()->text(), "ARI");

        // A key with no row keeps the table and the name.
        screen->chooseClient("Omar");
        QCOMPARE(screen->shownTable(), screen->allTable());
        QCOMPARE(screen->nameLabel()->text(), "Karim B.");
        QCOMPARE(screen->totalLabel(2)->text(), "crèdit de client :0.0DA");
    }

    void payment_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QString>("newTotal");
        QTest::addColumn<QString>("shownPaid"); // empty: the dialog stays open
        QTest::addColumn<QString>("shownOwed");
        QTest::addColumn<QString>("clientOwed"); // Karim's figures once it is stored
        QTest::addColumn<QString>("clientPaid");
        // The payment line travels with the paid total, in one write.
        const QStringList partial{"cridi2.php"};
        QTest::newRow("300 on 900/0") << 0 << "300" << partial << "300"
                                      << "300.0"
                                      << "600.0"
                                      << "900.0"
                                      << "1800.0";
        // A settled row stays, paid: a later return of its line finds what was paid.
        QTest::newRow("900 on 900/0 settles")
            << 0 << "900" << QStringList{"cridi2.php", "advente.php"} << "900"
            << "900.0"
            << "0.0"
            << "300.0"
            << "2400.0";
        QTest::newRow("300 on 900/600") << 1 << "300" << partial << "900"
                                        << "900.0"
                                        << "0.0"
                                        << "900.0"
                                        << "1800.0";
        QTest::newRow("900 on 900/600") << 1 << "900" << QStringList() << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("negative total") << 0 << "-5" << QStringList() << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("decimal") << 0 << "900.0" << QStringList() << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("empty") << 0 << "" << QStringList() << ""
                               << ""
                               << ""
                               << ""
                               << "";
    }
    void payment()
    {
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(QStringList, posted);
        QFETCH(QString, newTotal);
        QFETCH(QString, shownPaid);
        QFETCH(QString, shownOwed);
        QFETCH(QString, clientOwed);
        QFETCH(QString, clientPaid);
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        const QString rowId = screen->clientRows().at(position).value(u"id");
        QPointer<QDialog> dialog = screen->openPayment(position);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("idField")->text(), rowId);
        dialog->findChild<QLineEdit*>("paymentField")->setText(typed);
        if (!posted.isEmpty())
            m_peer.serveRead("crid1.php",
                             Fixture{200, storedAfter(rowId, newTotal, shownPaid == "-")});
        click(dialog, "ok");
        if (posted.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(postedScripts(m_peer.requests()), QStringList());
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!dialog->findChild<QLabel*>("error")->text().isEmpty());
            return;
        }
        QVERIFY(written.wait());
        QTRY_VERIFY(!dialog);
        QCOMPARE(postedScripts(m_peer.requests()), posted);
        const RecordedRequest setPaid = postsTo(m_peer.requests(), "cridi2.php").first();
        QCOMPARE(formValue(setPaid, "nom"), rowId);
        QCOMPARE(formValue(setPaid, "cridi"), newTotal);
        // The payment line, under its keys prefixed "vente_" in the paid total's write, then
        // the settled line of its own.
        QList<RecordedRequest> lines{setPaid};
        lines.first().form.clear();
        for (const auto& [key, value] : setPaid.form)
            if (key.startsWith(u"vente_"))
                lines.first().form.append({key.mid(6), value});
        lines += postsTo(m_peer.requests(), "advente.php");
        // The 17 keys of a payment line, and the credit row it pays.
        QCOMPARE(formKeys(lines.first()).size(), 18);
        QCOMPARE(formValue(lines.first(), "credit"), rowId);
        QCOMPARE(formValue(lines.first(), "verssement"), typed);
        QCOMPARE(formValue(lines.first(), "numbon"), "0012457545421");
        QCOMPARE(formValue(lines.first(), "unm"), QString::number(2LL * 37 * 2026 * 14 * 12));
        QCOMPARE(formValue(lines.first(), "user"), "Samir");
        if (lines.size() > 1) {
            QCOMPARE(formKeys(lines.at(1)), QStringList({"id", "nomproduit", "prixg", "prixt",
                                                         "priixbini", "time", "credit"}));
            QCOMPARE(formValue(lines.at(1), "nomproduit"), "Tapis 1");
            QCOMPARE(formValue(lines.at(1), "credit"), "1");
        }
        if (shownPaid == "-") {
            for (const ServerRow& row : screen->clientRows())
                QVERIFY(row.value(u"id") != rowId);
        } else {
            QCOMPARE(cell(screen->clientTable(), position, kPaidInClient), shownPaid);
            QCOMPARE(cell(screen->clientTable(), position, kOwedInClient), shownOwed);
        }
        // The client figures follow the payment.
        QCOMPARE(screen->totalLabel(2)->text(), "crèdit de client :" + clientOwed + "DA");
        QCOMPARE(screen->totalLabel(3)->text(), "versement de client :" + clientPaid + "DA");
    }

    // A payment line the server refuses keeps the dialog; "OK" sends that line again only,
    // as the same write.
    void failedStepIsResumed()
    {
        auto screen = openKarim();
        m_peer.serveNext("POST", "/torvane/cridi2.php", Fixture{500, "no"});
        QSignalSpy written(screen.get(), &cridi::written);
        QPointer<QDialog> dialog = screen->openPayment(0);
        dialog->findChild<QLineEdit*>("paymentField")->setText("300");
        click(dialog, "ok");
        QVERIFY(m_peer.waitForRequests(2)); // the reload, the paid total with its line
        QTRY_VERIFY(!dialog->findChild<QLabel*>("error")->text().isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "0.0");
        const QByteArray key =
            postsTo(m_peer.requests(), "cridi2.php").first().header("Idempotency-Key");
        m_peer.clearRequests();
        m_peer.serveRead("crid1.php", Fixture{200, storedAfter("1", "300")});
        click(dialog, "ok");
        QVERIFY(written.wait());
        QCOMPARE(postedScripts(m_peer.requests()), QStringList({"cridi2.php"}));
        QCOMPARE(postsTo(m_peer.requests(), "cridi2.php").first().header("Idempotency-Key"), key);
        QTRY_VERIFY(!dialog);
        QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "300.0");
    }

    // A row settled in one payment is deleted on the server: it takes no second payment and
    // the client's slip does not print it as owed.
    void settledRowTakesNoSecondPaymentAndLeavesTheSlip()
    {
        RecordingPrintService printer;
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        QPointer<QDialog> dialog = screen->openPayment(0);
        dialog->findChild<QLineEdit*>("paymentField")->setText("900");
        m_peer.serveRead("crid1.php", Fixture{200, storedAfter("1", "900", true)});
        click(dialog, "ok");
        QVERIFY(written.wait());
        QTRY_VERIFY(!dialog);
        QCOMPARE(screen->clientRows().size(), 2);
        m_peer.clearRequests();
        // Whatever row now stands first is another one: a payment there never names row 1.
        dialog = screen->openPayment(0);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLineEdit*>("idField")->text() != "1");
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        screen->printClient();
        QCOMPARE(printer.requests().size(), 1);
        const QString text = squeezed(pdfText(printer.lastDocument()));
        QVERIFY2(!text.contains("Tapis 1 "), qPrintable(text));
        QVERIFY(postsTo(m_peer.requests(), "cridi2.php").isEmpty());
    }

    // "anuler" after part of a payment was stored: the row is read again from the server, and
    // the next "OK" on it sends what is left of that payment.
    void paymentStoppedHalfWayReloadsTheRow()
    {
        QSKIP("a payment's paid total and its line are one write now: no half way to stop at");
        auto screen = openKarim();
        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{500, "no"});
        QPointer<QDialog> dialog = screen->openPayment(0);
        dialog->findChild<QLineEdit*>("paymentField")->setText("300");
        QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "0.0");
        // The paid total is stored before the payment line fails: the rows read from then on
        // hold it (the refusal reads them again, to tell a row closed meanwhile).
        m_peer.serveNext("POST", "/torvane/cridi2.php", Fixture{200, "ok"});
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(creditRows("300"))});
        click(dialog, "ok");
        QTRY_VERIFY(!dialog->findChild<QLabel*>("error")->text().isEmpty());
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(cell(screen->clientTable(), 0, kPaidInClient), "300.0");
        QCOMPARE(cell(screen->clientTable(), 0, kOwedInClient), "600.0");
        QVERIFY(screen->message()->text().contains("en entier"));
        // The row's payment dialog takes that payment up again: only its line is left.
        m_peer.clearRequests();
        QSignalSpy written(screen.get(), &cridi::written);
        dialog = screen->openPayment(0);
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentField")->text(), "300");
        click(dialog, "ok");
        QVERIFY(written.wait());
        QCOMPARE(postedScripts(m_peer.requests()), QStringList({"advente.php"}));
        QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "300.0");
    }

    void anulerStopsNothingAlreadySent_data()
    {
        QTest::addColumn<int>("status"); // the slow server's answer to the paid total
        QTest::newRow("stored") << 200;
        QTest::newRow("refused, sent again on the next try") << 500;
    }
    // 150 on row 7 (500, 100 paid) while the server is slow, then "anuler": the paid total
    // already sent is followed by its payment line, whatever the dialog does, and the table
    // shows what the server then holds. A refusal is told, and the next "OK" on the row sends
    // the rest of that same payment.
    void anulerStopsNothingAlreadySent()
    {
        QSKIP("the paid total carries its payment line now: nothing follows it to stop");
        QFETCH(int, status);
        auto screen = openKarima();
        QSignalSpy written(screen.get(), &cridi::written);
        Fixture slow{status, "ok"};
        slow.held = true;
        m_peer.serveNext("POST", "/torvane/cridi2.php", slow);
        QPointer<QDialog> dialog = fromMenu(*screen, 0, "Peimont");
        QVERIFY(dialog);
        pay(dialog, "150");
        QTRY_COMPARE(postsTo(m_peer.requests(), "cridi2.php").size(), 1);
        const RecordedRequest sent = postsTo(m_peer.requests(), "cridi2.php").first();
        QCOMPARE(formValue(sent, "cridi"), "250");
        QTest::mouseClick(dialog->findChild<QPushButton*>("anuler"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QVERIFY2(screen->message()->text().contains("150"), qPrintable(screen->message()->text()));
        // From here on the server holds row 7 paid 250 when the paid total is stored.
        if (status == 200)
            m_peer.serveRead("crid1.php", Fixture{200, rowsJson(karimaRows("250", "2026-12-14"))});
        QCOMPARE(m_peer.releaseHeld(), 1);
        if (status != 200) {
            QTRY_VERIFY(screen->message()->text().contains("n'a pas enregistré"));
            QTest::qWait(100);
            QCOMPARE(postsTo(m_peer.requests(), "advente.php").size(), 0);
            QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "100.0");
            // The next try: the row's payment dialog holds that payment, and "OK" sends it.
            m_peer.clearRequests();
            m_peer.serveRead("crid1.php", Fixture{200, rowsJson(karimaRows("250", "2026-12-14"))});
            dialog = fromMenu(*screen, 0, "Peimont");
            QVERIFY(dialog);
            auto* field = dialog->findChild<QLineEdit*>("paymentField");
            QCOMPARE(field->text(), "150");
            QVERIFY(field->isReadOnly());
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
            QTRY_VERIFY(!dialog);
            QCOMPARE(postsTo(m_peer.requests(), "cridi2.php").first().header("Idempotency-Key"),
                     sent.header("Idempotency-Key"));
        }
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(postsTo(m_peer.requests(), "cridi2.php").size(), 1);
        const QList<RecordedRequest> lines = postsTo(m_peer.requests(), "advente.php");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(formValue(lines.first(), "nomproduit"), "Verrsement");
        QCOMPARE(formValue(lines.first(), "verssement"), "150");
        QCOMPARE(cell(screen->clientTable(), 0, kPaidInClient), "250.0");
        QCOMPARE(cell(screen->clientTable(), 0, kOwedInClient), "250.0");
        QCOMPARE(cell(screen->clientTable(), 0, kPaidDayInClient), "2026-12-14");
        QCOMPARE(header(*screen), QStringList({"Karima", "650.0DA", "250.0DA"}));
        QVERIFY(screen->message()->text().isEmpty());
    }

    // The chosen client's figures and name follow a payment, a settlement and a delete, as
    // the all-clients line does; "D/péimont" shows the day the server stored, on screen and
    // on her slip.
    void theChosenClientFollowsHerRows()
    {
        RecordingPrintService printer;
        auto screen = openKarima();
        QSignalSpy written(screen.get(), &cridi::written);
        QCOMPARE(header(*screen), QStringList({"Karima", "800.0DA", "100.0DA"}));
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:1700DA");

        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(karimaRows("250", "2026-12-14"))});
        pay(fromMenu(*screen, 0, "Peimont"), "150");
        QVERIFY(written.wait());
        QCOMPARE(header(*screen), QStringList({"Karima", "650.0DA", "250.0DA"}));
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:1550DA");
        QCOMPARE(cell(screen->clientTable(), 0, kPaidDayInClient), "2026-12-14");
        screen->printClient();
        QCOMPARE(printer.requests().size(), 1);
        const QString slip = squeezed(pdfText(printer.lastDocument()));
        QVERIFY2(slip.contains("0555 Tapis 7 500 250 250 2026-12-01 2026-12-14"), qPrintable(slip));

        // Row 8 paid off in one go: deleted on the server, gone from her table and figures.
        m_peer.serveRead("crid1.php",
                         Fixture{200, rowsJson(karimaRows("250", "2026-12-14", false))});
        pay(fromMenu(*screen, 1, "Peimont"), "400");
        QVERIFY(written.wait());
        QCOMPARE(screen->clientRows().size(), 1);
        QCOMPARE(header(*screen), QStringList({"Karima", "250.0DA", "250.0DA"}));
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:1150DA");

        // Her last row deleted: the header no longer names her nor shows her figures.
        QList<QJsonObject> left = karimaRows();
        left.resize(1);
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(left)});
        fromMenu(*screen, 0, "Suprimer");
        QVERIFY(written.wait());
        QCOMPARE(screen->shownTable(), screen->allTable());
        QCOMPARE(header(*screen), QStringList({"", "0.0DA", "0.0DA"}));
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:900DA");
    }

    // Deleting the client's last row shows every row again.
    void deletingTheLastRowShowsEveryRow()
    {
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        for (int left = 3; left > 0; --left) {
            QCOMPARE(screen->shownTable(), screen->clientTable());
            screen->deleteRow(0);
            QVERIFY(written.wait());
            QCOMPARE(screen->clientRows().size(), left - 1);
        }
        QCOMPARE(screen->shownTable(), screen->allTable());
    }

    // A paid total is a whole number from 0 to the price; the dialog keeps the last text.
    void paidTotal()
    {
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        QPointer<QDialog> dialog = screen->openPaidTotal(0);
        auto* total = dialog->findChild<QLineEdit*>("totalField");
        total->setText("1000");
        click(dialog, "ok");
        QTest::qWait(100);
        QCOMPARE(postedScripts(m_peer.requests()), QStringList());
        QVERIFY(!dialog->findChild<QLabel*>("error")->text().isEmpty());
        total->setText("450");
        m_peer.serveRead("crid1.php", Fixture{200, storedAfter("1", "450")});
        click(dialog, "ok");
        QVERIFY(written.wait());
        QTRY_VERIFY(!dialog);
        const QList<RecordedRequest> posts = postsTo(m_peer.requests(), "cridi2.php");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(formValue(posts.first(), "nom"), "1");
        QCOMPARE(formValue(posts.first(), "cridi"), "450");
        QCOMPARE(cell(screen->clientTable(), 0, kOwedInClient), "450.0");
        dialog = screen->openPaidTotal(1);
        QCOMPARE(dialog->findChild<QLineEdit*>("totalField")->text(), "450");
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
    }

    void closedRowTakesNoPayment_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("chegement de Crèdit") << "chegement"
                                             << "totalField" << false;
        QTest::newRow("Peimont de Crèdit") << "Peimont"
                                           << "paymentField" << false;
        QTest::newRow("Arabic, تسديد الديون") << "تسديد الديون"
                                              << "paymentField" << true;
    }
    // Lina's row 20 was closed by the return of its jean (1,000, 400 paid and given back); her
    // row 21 is open as the screen reads it. Neither menu entry opens a dialog on row 20, and
    // the screen says why. Row 21 closed at a counter meanwhile: the server refuses the
    // payment, and the dialog says the row was closed, not that the server failed.
    void closedRowTakesNoPayment()
    {
        QFETCH(QString, entry);
        QFETCH(QString, field);
        QFETCH(bool, arabic);
        PreferenceStore::instance().setText(
            keys::langage, QString::fromLatin1(arabic ? values::arabe : values::francer));
        const auto french = qScopeGuard(
            [] { PreferenceStore::instance().setText(keys::langage, values::francer); });
        QTemporaryDir kept; // the case's payments kept out of the other cases' way
        CreditPayment::useFolder(kept.path());
        const auto back = qScopeGuard([&] { CreditPayment::useFolder(m_dir.path()); });
        const auto closed = [](const QString& id, const QString& paid, const QString& price) {
            QJsonObject row = creditJson(id, "0666", paid, paid, "Lina");
            row["prixi"] = price;
            row["rendu"] = paid;
            row["etat"] = "rendu";
            return row;
        };
        m_peer.serveRead(
            "crid1.php",
            Fixture{200, rowsJson(creditRows() + QList<QJsonObject>{closed("20", "400", "1000"),
                                                                    creditJson("21", "0666", "1000",
                                                                               "0", "Lina")})});
        auto screen = open();
        screen->resize(1200, 700);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QSignalSpy read(screen.get(), &cridi::listsRead);
        screen->chooseClient("0666");
        QVERIFY(read.wait());
        QCOMPARE(screen->clientRows().size(), 2);
        QCOMPARE(screen->clientRows().at(0).value(u"id"), "20");
        m_peer.clearRequests();
        const credit::Refusal refusal = *credit::checkOpen(toRow(closed("20", "400", "1000")));
        const QString why = arabic ? refusal.arabic : refusal.french;
        QVERIFY(refusal.french.contains("retourné"));
        QVERIFY(!refusal.arabic.isEmpty());

        QVERIFY(!fromMenu(*screen, 0, entry));
        QCOMPARE(screen->message()->text(), why);
        QVERIFY(screen->message()->isVisibleTo(screen.get()));
        QTest::qWait(50);
        QCOMPARE(postedScripts(m_peer.requests()), QStringList());

        QPointer<QDialog> dialog = fromMenu(*screen, 1, entry);
        QVERIFY(dialog);
        m_peer.serveNext("POST", "/torvane/cridi2.php", Fixture{409, "closed"});
        m_peer.serveRead(
            "crid1.php",
            Fixture{200, rowsJson(creditRows() + QList<QJsonObject>{closed("20", "400", "1000"),
                                                                    closed("21", "0", "1000")})});
        QLineEdit* amount = dialog->findChild<QLineEdit*>(field);
        amount->clear();
        QTest::keyClicks(amount, "300");
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        auto* error = dialog->findChild<QLabel*>("error");
        QTRY_COMPARE(error->text(), why);
        // Every word of the refusal shows: the dialog took the height its lines need.
        QTRY_VERIFY2(error->height() >= error->heightForWidth(error->width()),
                     qPrintable(u"%1 px high for %2"_s.arg(error->height())
                                    .arg(error->heightForWidth(error->width()))));
        QVERIFY(dialog->rect().contains(QRect(error->mapTo(dialog, QPoint()), error->size())));
        QVERIFY(!dialog->findChild<QPushButton*>("ok")->isEnabled());
        QCOMPARE(postsTo(m_peer.requests(), "advente.php").size(), 0);
        // Its cancel button reads the same in both languages.
        QCOMPARE(dialog->findChild<QPushButton*>("anuler")->text(), QStringLiteral("anuler"));
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        // Refused for a closed row, nothing of the payment is stored: it is not kept to be
        // finished later, and neither the screen nor the row's next opening asks for it.
        QVERIFY(!CreditPayment::pendingFor("21"));
        QVERIFY(!screen->message()->text().contains("en entier"));
        QVERIFY(!screen->message()->text().contains(u"بالكامل"));
    }

    // A row whose paid total is not a whole number opens no dialog.
    void unreadableRowOpensNothing()
    {
        auto screen = open();
        screen->chooseClient("Nadia");
        QCOMPARE(screen->clientRows().size(), 2);
        QVERIFY(!screen->openPayment(1));
        QVERIFY(screen->message()->isVisibleTo(screen.get()));
    }

    void deleteAtOnce()
    {
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        screen->deleteRow(2);
        QVERIFY(written.wait());
        QCOMPARE(formValue(postsTo(m_peer.requests(), "cridi3.php").first(), "nom"), "3");
        QCOMPARE(screen->clientRows().size(), 2);
        QCOMPARE(screen->clientRows().at(0).value(u"id"), "1");
        QCOMPARE(screen->clientRows().at(1).value(u"id"), "2");
    }

    // A row closed by its line's return shows what was paid and what was given back, but the
    // shop's and the client's paid totals, on the screen and on her slip, count only what
    // stayed with the shop; in a clothing shop the product column names the size, as the cart
    // does.
    void returnedRowCountsWhatStayed()
    {
        QJsonObject kept = creditJson("8", "Karim", "2400", "500", "Karim");
        kept["nomproduit"] = "Jean";
        kept["taille"] = "L";
        QJsonObject back = creditJson("9", "Karim", "700", "700", "Karim");
        back["nomproduit"] = "Jean";
        back["taille"] = "M";
        back["prixi"] = "2400";
        back["rendu"] = "700";
        back["etat"] = "rendu";
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson({kept, back})});
        auto screen = open();
        QCOMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:1900DA");
        QCOMPARE(screen->totalLabel(1)->text(), "versement actuellement:500DA");
        QSignalSpy read(screen.get(), &cridi::listsRead);
        screen->chooseClient("Karim");
        QVERIFY(read.wait());
        ListTable* table = screen->clientTable();
        QCOMPARE(cell(table, 0, 0), u"Jean \u2014 L"_s);
        QCOMPARE(cell(table, 1, 0), u"Jean \u2014 M (retourné, rendu 700.00 DA)"_s);
        QCOMPARE(cell(table, 1, 2), "2400.0"); // its price, not what was paid
        QCOMPARE(cell(table, 1, 3), "700.0");  // what was paid stays in her history
        QCOMPARE(header(*screen), (QStringList{"Karim", "1900.0DA", "500.0DA"}));
        RecordingPrintService printer;
        screen->printClient();
        QCOMPARE(printer.requests().size(), 1);
        const QString text = squeezed(pdfText(printer.lastDocument()));
        QVERIFY2(text.contains("Versement:500.0 DA:"), qPrintable(text));
        QVERIFY2(text.contains("Crédit:1900.0 DA:"), qPrintable(text));
        QVERIFY2(text.count("2400") == 2, qPrintable(text)); // both rows at their price
    }

    // The client's slip: printed directly, A4, with the rows of the client table.
    void printTheClient()
    {
        RecordingPrintService printer;
        auto screen = openKarim();
        screen->printClient();
        QCOMPARE(printer.requests().size(), 1);
        QCOMPARE(printer.requests().first().jobName, "Document");
        QCOMPARE(printer.requests().first().format.pageSize().id(), QPageSize::A4);
        const QString text = squeezed(pdfText(printer.lastDocument()));
        QVERIFY2(text.contains("Karim Tapis 1 900 0 900"), qPrintable(text));
        QVERIFY(text.contains("Karim Tapis 3 900 900 0"));
        QVERIFY(text.contains("Crédit:1200.0 DA:"));
    }

    // " imprimer tout" reads the rows again: a payment made since the screen opened is in
    // the open rows, the figures and the all-clients totals.
    void printEveryOpenRowAfterAPayment()
    {
        RecordingPrintService printer;
        auto screen = openKarim();
        QSignalSpy written(screen.get(), &cridi::written);
        QPointer<QDialog> dialog = screen->openPayment(0);
        dialog->findChild<QLineEdit*>("paymentField")->setText("300");
        m_peer.serveRead("crid1.php", Fixture{200, rowsJson(creditRows("300", false))});
        click(dialog, "ok");
        QVERIFY(written.wait());
        QTRY_COMPARE(screen->totalLabel(0)->text(), "crèdit actuellement:800DA");
        QSignalSpy printed(screen.get(), &cridi::printEnded);
        screen->printAll();
        QTRY_COMPARE(printer.requests().size(), 1);
        QCOMPARE(screen->clientRows().size(), 2); // rows 1 and 2: the others are paid off
        QCOMPARE(screen->totalLabel(2)->text(), "crèdit de client :900.0DA");
        QCOMPARE(screen->totalLabel(3)->text(), "versement de client :900.0DA");
        const QString text = squeezed(pdfText(printer.lastDocument()));
        QVERIFY2(text.contains("Karim Tapis 1 900 300 600"), qPrintable(text));
        QVERIFY(text.contains("Crédit:900.0 DA:"));
        QVERIFY(text.contains("Versement:900.0 DA:"));
    }

    // A shop whose logo file is gone prints its slip all the same, the logo's place empty.
    void slipWithoutLogoPrints()
    {
        RecordingPrintService printer;
        PreferenceStore& prefs = PreferenceStore::instance();
        const QString logo = prefs.text(keys::logo).value_or("");
        prefs.setText(keys::logo, m_dir.filePath("moved.png"));
        auto screen = openKarim();
        prefs.setText(keys::logo, logo);
        screen->printClient();
        QCOMPARE(printer.requests().size(), 1);
        QVERIFY(printer.requests().first().errors.isEmpty());
        QVERIFY(screen->message()->text().isEmpty());
    }

    // A payment stopped half way is told on the screen in as many lines as it takes: the
    // screen, as narrow as it may be, never grows wider for the message.
    void unfinishedMessageWraps_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("entry"); // the menu's payment entry
        QTest::newRow("French") << QString(values::francer) << "Peimont";
        QTest::newRow("Arabic") << "Arabe"
                                << "تسديد";
    }
    void unfinishedMessageWraps()
    {
        QFETCH(QString, language);
        QFETCH(QString, entry);
        PreferenceStore::instance().setText(keys::langage, language);
        const auto french = qScopeGuard(
            [] { PreferenceStore::instance().setText(keys::langage, values::francer); });
        auto screen = openKarima();
        const int narrowest = screen->minimumSizeHint().width();
        screen->resize(narrowest, 700);
        QTRY_COMPARE(screen->width(), narrowest);

        m_peer.serveNext("POST", "/torvane/cridi2.php", Fixture{500, "no"});
        QPointer<QDialog> dialog = fromMenu(*screen, 1, entry);
        QVERIFY(dialog);
        pay(dialog, "150");
        QTRY_VERIFY(!dialog->findChild<QLabel*>("error")->text().isEmpty());
        QTest::mouseClick(dialog->findChild<QPushButton*>("anuler"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QLabel* message = screen->message();
        QTRY_VERIFY(message->isVisible());
        QVERIFY(message->text().contains("150"));
        QTest::qWait(100); // a layout that grows the window does it on the next turns
        QCOMPARE(screen->width(), narrowest);
        QVERIFY(screen->minimumSizeHint().width() <= narrowest);
        QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));
        QVERIFY(screen->rect().contains(
            QRect(message->mapTo(screen.get(), QPoint()), message->size())));

        // The payment finished, for the cases after this one.
        QSignalSpy written(screen.get(), &cridi::written);
        dialog = fromMenu(*screen, 1, entry);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QVERIFY(written.wait());
    }
};

QTEST_MAIN(TestCridi)
#include "tst_cridi.moc"
