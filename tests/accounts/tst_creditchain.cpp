// A credit payment against a real shop-server, through a go-between that refuses a post or
// loses its answer, with the program started afresh (a new program object over the same data
// folder) or not: whatever happens, the server ends with one payment.

#include "accounts/creditpayment.h"
#include "counter/returns.h"
#include "creditserver.h"
#include "records/clock.h"
#include "records/creditrowturn.h"
#include "records/salerecord.h"
#include "records/takeback.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/notice.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <optional>

using namespace shop;
using namespace shop::testing;
using namespace std::chrono_literals;
using Fate = ForwardingPeer::Fate;

namespace {

// Which post of a payment a rule spoils: by its script, and for the two sale lines by the
// line's `id` ("Verrsement" for the payment line, "0" for the settled line). The payment line
// is whichever post carries it: its own sale line, or the paid total it travels with.
bool isStep(const QString& step, const QByteArray& path, const QByteArray& body)
{
    if (step == u"cridi2.php" || step == u"cridi3.php")
        return path.endsWith(step.toLatin1());
    if (step == u"payment line" && path.endsWith("cridi2.php"))
        return body.contains("vente_id=Verrsement");
    if (!path.endsWith("advente.php"))
        return false;
    return body.startsWith(step == u"payment line" ? "id=Verrsement" : "id=0&");
}

} // namespace

class TestCreditChain : public QObject, public CreditServerCase
{
    Q_OBJECT

    // The sale lines the server holds with that `id`.
    QList<ServerRow> linesWithId(const QString& id)
    {
        QList<ServerRow> found;
        for (const ServerRow& line : rows("venteh.php")) {
            if (line.value(u"id") == id)
                found.append(line);
        }
        return found;
    }

    // The second counter's return desk, as F3 opens it, over the server's sale lines.
    QWidget m_counter;
    QList<ServerRow> m_held;
    const QList<ServerRow> m_noRows{};
    std::unique_ptr<ReturnDesk> m_desk;

    ReturnDesk& desk()
    {
        if (!m_desk) {
            ReturnsHost host;
            host.screen = &m_counter;
            host.language = Language::french();
            host.seller = [] { return sale::Seller{"Samir", "0", "Karima", "Karima"}; };
            host.sales = [this]() -> const QList<ServerRow>& { return m_held; };
            host.reloadSales = [this] { m_held = rows("venteh.php"); };
            host.catalogue = [this]() -> const QList<ServerRow>& { return m_noRows; };
            host.reloadCatalogue = [] {};
            host.focusScan = [] {};
            m_desk = std::make_unique<ReturnDesk>(host, ReturnDesk::Counter::Second);
        }
        return *m_desk;
    }

    // Karima's "Manteau" (barcode 2604) of 3,000 sold on credit under bon 404, nothing paid,
    // and its credit row naming it, as the counter posts them.
    void sellManteauOnCredit()
    {
        ServerRow line{{"id", "1"},         {"nomproduit", "Manteau"}, {"prixg", "100"},
                       {"prixt", "3000"},   {"priixbini", "50"},       {"prixbini2", "50"},
                       {"codebar", "2604"}, {"verssement", "0"},       {"cridi", "3000"},
                       {"qt", "1"},         {"prixg2", "100"},         {"taille", "null"}};
        const Result<FormFields> form = sale::saleLineForm(
            line, 1, "null", sale::Seller{"Samir", "404", "Karima", "Karima"}, Clock::now());
        QVERIFY(form);
        QVERIFY(post("advente.php", *form));
        QVERIFY(post("cridi.php", sale::namingLine({{"nom", "Karima"},
                                                    {"prenom", ""},
                                                    {"card", ""},
                                                    {"telephone", "Karima"},
                                                    {"nomproduit", "Manteau"},
                                                    {"prixt", "3000"},
                                                    {"prixg", "100"},
                                                    {"priixbini", "0"},
                                                    {"cridi", "0"},
                                                    {"numbon", "404"},
                                                    {"qut", "1"}},
                                                   line)));
    }

    // F3: the barcode scanned into the return dialog, ended by Enter.
    QLineEdit* scanReturn(const QString& codebar)
    {
        ReturnDesk& returns = desk();
        if (!returns.dialog())
            returns.openReturn(returns::Quantity::Any);
        auto* field = returns.dialog()->findChild<QLineEdit*>("returnField");
        field->clear();
        QTest::keyClicks(field, codebar);
        QTest::keyClick(field, Qt::Key_Return);
        return field;
    }

private slots:
    void initTestCase() { QVERIFY(m_between.listen()); }

    void init()
    {
        QVERIFY(startCase());
        // Her "Tapis" of 500 with 100 paid, and her "Lampe" of 400 with nothing paid.
        QVERIFY(postKarimasCredit("Tapis", "500", "100"));
        QVERIFY(postKarimasCredit("Lampe", "400", "0"));
    }

    void cleanup()
    {
        m_desk.reset();
        m_screen.reset();
        m_between.setRule({});
        m_between.setOnLostAnswer({});
        LocalServer::setTransferTimeouts(30s, 5s);
        m_server->stop();
    }

    void onePayment_data()
    {
        QTest::addColumn<QString>("step"); // the post that fails
        QTest::addColumn<int>("fate");
        QTest::addColumn<bool>("restart"); // the program ends right after the failure
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("amount");
        const QList<std::pair<const char*, Fate>> fates{{"refused", Fate::Unavailable},
                                                        {"answer lost", Fate::LoseAnswer}};
        for (const char* step : {"cridi2.php", "payment line"}) {
            for (const auto& [name, fate] : fates) {
                for (bool restart : {false, true}) {
                    QTest::addRow("%s %s, %s", step, name, restart ? "fresh start" : "same run")
                        << QString::fromLatin1(step) << int(fate) << restart << "Tapis"
                        << "150";
                }
            }
        }
        // 400 on the "Lampe" settles it: its sale line follows the payment line, and the row
        // stays, paid, for a later return of its line to find what was paid.
        for (const char* step : {"settled line"}) {
            for (const auto& [name, fate] : fates) {
                QTest::addRow("settling, %s %s, fresh start", step, name)
                    << QString::fromLatin1(step) << int(fate) << true << "Lampe"
                    << "400";
            }
        }
    }
    void onePayment()
    {
        QFETCH(QString, step);
        QFETCH(int, fate);
        QFETCH(bool, restart);
        QFETCH(QString, product);
        QFETCH(QString, amount);
        bool failing = true;
        int spoiled = 0;
        m_between.setRule(
            [&](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                if (method != "POST" || !failing || !isStep(step, path, body))
                    return Fate::Forward;
                ++spoiled;
                // An answer is lost once; a refusal lasts until the test lifts it.
                if (Fate(fate) == Fate::LoseAnswer)
                    failing = false;
                return Fate(fate);
            });
        // The program ends while the lost answer was on its way.
        bool ended = false;
        m_between.setOnLostAnswer([&] {
            if (restart && !ended) {
                ended = true;
                startProgram();
            }
        });

        openKarima();
        const QString paidBefore = creditRow(product).value_or(ServerRow()).value(u"cridii");
        QPointer<QDialog> dialog = pay(product, amount);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(spoiled > 0, 10000);
        if (Fate(fate) == Fate::Unavailable) {
            // Refused, the payment stopped: the row's paid total and its payment lines agree,
            // both without it or both with it.
            QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
            const QString paidNow = creditRow(product).value_or(ServerRow()).value(u"cridii");
            const qsizetype lines = linesWithId("Verrsement").size();
            QVERIFY2((paidNow == paidBefore && lines == 0) || (paidNow != paidBefore && lines == 1),
                     qPrintable(QStringLiteral("paid %1 (was %2), %3 payment line(s)")
                                    .arg(paidNow, paidBefore)
                                    .arg(lines)));
        }

        if (restart) {
            if (Fate(fate) == Fate::Unavailable) {
                QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
                click(dialog, "anuler");
                QTRY_VERIFY(!dialog);
                QVERIFY(m_screen->message()->text().contains(amount));
                // Kept for its owner's eyes only.
                const QFile::Permissions others =
                    QFile::permissions(m_data + "/credit-payments.json") &
                    (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
                QCOMPARE(others, QFile::Permissions());
                QVERIFY(QFile::exists(m_data + "/credit-payments.json"));
                startProgram();
            }
            QTRY_VERIFY(ended || Fate(fate) != Fate::LoseAnswer);
            QVERIFY(!m_screen);
            failing = false;
            openKarima();
            if (step == u"cridi3.php" && Fate(fate) == Fate::LoseAnswer) {
                // Its last post, the delete, was stored: nothing is left to tell or to do.
                QVERIFY(m_screen->message()->text().isEmpty());
                QVERIFY(!paymentDialog(product));
            } else {
                // Started again: the screen tells the payment, and its dialog holds it.
                QVERIFY2(m_screen->message()->text().contains(amount + " DA"),
                         qPrintable(m_screen->message()->text()));
                dialog = paymentDialog(product);
                QVERIFY(dialog);
                auto* field = dialog->findChild<QLineEdit*>("paymentField");
                QCOMPARE(field->text(), amount);
                QVERIFY(field->isReadOnly());
                QVERIFY(errorOf(dialog).contains("pas enregistré en entier"));
                click(dialog, "ok");
            }
        } else if (Fate(fate) == Fate::Unavailable) {
            QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
            failing = false;
            click(dialog, "ok");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);

        const QList<ServerRow> payments = linesWithId("Verrsement");
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().value(u"verssement"), amount);
        if (product == u"Lampe") {
            QCOMPARE(linesWithId("0").size(), 1); // its settled line
            const std::optional<ServerRow> row = creditRow(product);
            QVERIFY(row); // and the row kept, paid
            QCOMPARE(row->value(u"cridii"), row->value(u"prixt"));
        } else {
            const std::optional<ServerRow> row = creditRow(product);
            QVERIFY(row);
            QCOMPARE(row->value(u"cridii"), "250");
        }
        // Nothing is left kept: the next start has no payment to finish.
        QTRY_VERIFY(!QFile::exists(m_data + "/credit-payments.json"));
        startProgram();
        openKarima();
        QVERIFY(m_screen->message()->text().isEmpty());
    }

    // The server held up past the write timeout on the paid total, after "anuler" has said the
    // payment will be stored whole: its posts are sent again under their keys until answered,
    // and the payment is stored whole, once, with nothing more to do.
    void serverPausedPastTheWriteTimeout()
    {
        LocalServer::setTransferTimeouts(30s, 1s);
        bool paused = false;
        m_between.setRule([&](const QByteArray& method, const QByteArray& path, const QByteArray&) {
            if (method == "POST" && path.endsWith("cridi2.php") && !paused) {
                paused = true;
                m_server->pause();
            }
            return Fate::Forward;
        });
        openKarima();
        QPointer<QDialog> dialog = pay("Tapis", "150");
        QVERIFY(dialog);
        QTRY_VERIFY(paused);
        // No answer: the dialog says the post is tried again.
        QTRY_VERIFY_WITH_TIMEOUT(errorOf(dialog).contains("nouvel essai"), 5000);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        QVERIFY(m_screen->message()->text().contains("sera enregistré en entier"));
        // Longer than the write timeout and the first pause before a new try.
        QTest::qWait(2500);
        m_server->resume();
        QTRY_COMPARE_WITH_TIMEOUT(linesWithId("Verrsement").size(), 1, 30000);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "250");
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_data + "/credit-payments.json"), 10000);
        QTest::qWait(1500); // no late try stores anything more
        QCOMPARE(linesWithId("Verrsement").size(), 1);
    }

    // Two tills pay on Karima's "Tapis" (100 of 500 paid): this dialog read 100, the other
    // till's 200 lands first. This payment is refused, nothing of it is stored (the other
    // till's total stays), and the seller is told a payment arrived meanwhile.
    void paymentOnATotalPaidMeanwhileIsRefused()
    {
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        const QString id = creditRow("Tapis").value_or(ServerRow()).value(u"id");
        QVERIFY(post("cridi2.php", {{"nom", id}, {"cridi", "300"}, {"cridii", "100"}}));
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), "150");
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(dialog && errorOf(dialog).contains("arrivé entre-temps"), 5000);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "300");
        QCOMPARE(linesWithId("Verrsement").size(), 0);
        QVERIFY(!QFile::exists(m_data + "/credit-payments.json"));
    }

    // "chegement de Crèdit" from 100 to 350 on her "Tapis": the 250 taken is recorded on the
    // day as a payment line naming the row, with the new total; a total set on a stale read
    // is refused the same way as a payment.
    void paidTotalChangeIsRecorded()
    {
        openKarima();
        QPointer<QDialog> dialog = paidTotalDialog("Tapis");
        QVERIFY(dialog);
        auto* total = dialog->findChild<QLineEdit*>("totalField");
        total->clear();
        QTest::keyClicks(total, "350");
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
        const QString id = creditRow("Tapis").value_or(ServerRow()).value(u"id");
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "350");
        const QList<ServerRow> recorded = linesWithId("Verrsement");
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().value(u"verssement"), "250");
        QCOMPARE(recorded.first().value(u"credit"), id);
    }

    // The answer to a new paid total is lost: the dialog says it is being checked, never that
    // it was not recorded, and "OK" again finds it stored under its key: one total, one line.
    void paidTotalWithALostAnswerIsBeingChecked()
    {
        bool lose = true;
        m_between.setRule([&](const QByteArray& method, const QByteArray& path, const QByteArray&) {
            if (method == "POST" && path.endsWith("cridi2.php") && lose)
                return Fate::LoseAnswer;
            return Fate::Forward;
        });
        openKarima();
        QPointer<QDialog> dialog = paidTotalDialog("Tapis");
        QVERIFY(dialog);
        auto* total = dialog->findChild<QLineEdit*>("totalField");
        total->clear();
        QTest::keyClicks(total, "350");
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(dialog && errorOf(dialog).contains("vérification"), 10000);
        QVERIFY2(!errorOf(dialog).contains("n'a pas enregistré"), qPrintable(errorOf(dialog)));
        lose = false;
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "350");
        QCOMPARE(linesWithId("Verrsement").size(), 1);
    }

    // One turn per credit row in one program. A payment typed on the credit screen whose
    // answer is held back (being checked): F3 on its line is refused with a notice and sends
    // nothing; once the payment is stored, F3 gives back all that was paid.
    void returnWaitsForThePaymentOfItsRow()
    {
        sellManteauOnCredit();
        bool holding = true;
        int held = 0;
        m_between.setRule([&](const QByteArray& method, const QByteArray& path, const QByteArray&) {
            if (method != "POST" || !holding || !path.endsWith("cridi2.php"))
                return Fate::Forward;
            ++held;
            return Fate::LoseAnswer;
        });
        openKarima();
        QPointer<QDialog> dialog = pay("Manteau", "700");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(held > 0, 10000);

        QSignalSpy returned(&desk(), &ReturnDesk::lineReturned);
        scanReturn("2604");
        QTRY_VERIFY_WITH_TIMEOUT(desk().message().contains("n'est pas encore enregistré"), 10000);
        QCOMPARE(returned.size(), 0);
        QCOMPARE(creditRow("Manteau").value_or(ServerRow()).value(u"etat"), QString());

        // The return by bon is refused the same way, from its list of lines once the bon's
        // field has gone: the list says why, in sight above its buttons.
        desk().dialog()->close();
        desk().openBon();
        QTest::keyClicks(desk().dialog()->findChild<QLineEdit*>("returnField"),
                         QStringLiteral("404"));
        QPointer<QDialog> bon;
        QTRY_VERIFY((bon = m_counter.findChild<QDialog*>("bonDialog")));
        QTRY_COMPARE(bon->findChildren<QToolButton*>("returnLine").size(), 1);
        QTest::mouseClick(bon->findChildren<QToolButton*>("returnLine").at(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(desk().message().contains("n'est pas encore enregistré"), 10000);
        QVERIFY(bon && desk().dialog() == bon.data());
        QCOMPARE(returned.size(), 0);
        if (bon)
            bon->close();
        if (desk().dialog())
            desk().dialog()->close();

        holding = false;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 30000);
        QCOMPARE(linesWithId("Verrsement").size(), 1);
        scanReturn("2604");
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 10000);
        const ServerRow row = creditRow("Manteau").value_or(ServerRow());
        QCOMPARE(row.value(u"etat"), "rendu");
        QCOMPARE(row.value(u"rendu"), "700");
    }

    // The other way round: a return of the line whose close is held back (being checked)
    // holds the row; "OK" on a payment of it says so and sends nothing. Once the return is
    // done the row owes nothing and holds no payment.
    void paymentWaitsForTheReturnOfItsRow()
    {
        sellManteauOnCredit();
        bool holding = true;
        int held = 0, payments = 0;
        m_between.setRule([&](const QByteArray& method, const QByteArray& path, const QByteArray&) {
            if (method == "POST" && path.endsWith("cridi2.php"))
                ++payments;
            if (method != "POST" || !holding || !path.endsWith("cridi3.php"))
                return Fate::Forward;
            ++held;
            return Fate::LoseAnswer;
        });
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Manteau");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), "700");

        QSignalSpy returned(&desk(), &ReturnDesk::lineReturned);
        scanReturn("2604");
        QTRY_VERIFY_WITH_TIMEOUT(held > 0, 10000);
        click(dialog, "ok");
        QTRY_VERIFY(errorOf(dialog).contains("en cours de retour"));
        QTest::qWait(300);
        QCOMPARE(payments, 0);

        holding = false;
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 20000);
        QCOMPARE(payments, 0);
        QVERIFY(
            !CreditPayment::pendingFor(creditRow("Manteau").value_or(ServerRow()).value(u"id")));
        const ServerRow row = creditRow("Manteau").value_or(ServerRow());
        QCOMPARE(row.value(u"etat"), "rendu");
        QCOMPARE(row.value(u"cridii"), row.value(u"prixt"));
        QVERIFY(linesWithId("Verrsement").isEmpty());
    }

    // A payment an earlier run left unfinished (its write refused) still holds its row after a
    // fresh start, before the credit screen is opened: F3 on its line is refused until the payment
    // is finished, then gives back all that was paid.
    void returnWaitsForAPaymentKeptByAnEarlierRun()
    {
        sellManteauOnCredit();
        CreditPayment::holdRowsOfKeptPayments();
        const auto unhook = qScopeGuard([] { sale::setKeptPaymentLookup({}); });
        bool failing = true;
        m_between.setRule(
            [&](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                return method == "POST" && failing && isStep("payment line", path, body)
                           ? Fate::Unavailable
                           : Fate::Forward;
            });
        openKarima();
        QPointer<QDialog> dialog = pay("Manteau", "700");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        startProgram();
        failing = false;

        QSignalSpy returned(&desk(), &ReturnDesk::lineReturned);
        scanReturn("2604");
        QTRY_VERIFY_WITH_TIMEOUT(desk().message().contains("n'est pas encore enregistré"), 10000);
        QCOMPARE(returned.size(), 0);
        QCOMPARE(creditRow("Manteau").value_or(ServerRow()).value(u"etat"), QString());

        openKarima();
        dialog = paymentDialog("Manteau");
        QVERIFY(dialog);
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        scanReturn("2604");
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 10000);
        QCOMPARE(creditRow("Manteau").value_or(ServerRow()).value(u"rendu"), "700");
        QCOMPARE(linesWithId("Verrsement").size(), 1);
    }

    // A kept payment belongs to its database: another database served at the same address
    // (an import, another shop) is never offered it; its own database is, again.
    void keptPaymentBelongsToItsDatabase()
    {
        bool failing = true;
        m_between.setRule(
            [&](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                return method == "POST" && failing && isStep("payment line", path, body)
                           ? Fate::Unavailable
                           : Fate::Forward;
            });
        openKarima();
        QVERIFY(!LocalServer::databaseIdentity().isEmpty());
        QPointer<QDialog> dialog = pay("Tapis", "150");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        failing = false;

        // Another database with a row of the same id, served in its place.
        ServerProcess other(m_data + "/other.sqlite");
        QVERIFY(other.start());
        m_between.setUpstream(other.baseUrl());
        QVERIFY(postKarimasCredit("Tapis", "500", "100"));
        startProgram();
        openKarima();
        QVERIFY(m_screen->message()->text().isEmpty());
        dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLineEdit*>("paymentField")->text().isEmpty());
        QVERIFY(!dialog->findChild<QLineEdit*>("paymentField")->isReadOnly());
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        QVERIFY(linesWithId("Verrsement").isEmpty());

        // Its own database again: the payment is offered and finished there.
        m_between.setUpstream(m_server->baseUrl());
        startProgram();
        openKarima();
        dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentField")->text(), "150");
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        QCOMPARE(linesWithId("Verrsement").size(), 1);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "250");
        m_between.setUpstream(other.baseUrl());
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "100");
        QVERIFY(linesWithId("Verrsement").isEmpty());
        m_between.setUpstream(m_server->baseUrl());
    }
};

QTEST_MAIN(TestCreditChain)
#include "tst_creditchain.moc"
