/*
 * Exercises the counter's credit sale in two layers: the credit rules (values taken from the cart
 * or the catalogue, the credit rise, marking a cart line) and the CreditDialog opened on a counter
 * screen. Each test gets a fresh preference file, a fixed clock, no connectivity and a
 * RecordingPeer that serves the catalogue and answers the writes, so posts to cridi.php and
 * advente.php can be read back key by key. Dialog tests build a cart with counterWithCart, open
 * the dialog on a row with openCredit, fill and submit it with confirm, then compare the posted
 * form with the screen's credit and cart line.
 */
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counterfixtures.h"
#include "pdfcheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "recordingpeer.h"
#include "records/bonnumber.h"
#include "records/clock.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"

#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Builds a cart or catalogue row whose id is always 7, whose name is "Tel " plus the barcode and
// whose reduced price prixt2 is 950; cridi and verssement start at 0.
ServerRow line(const QString& codebar, const QString& prixg, const QString& prixt,
               const QString& qt)
{
    return ServerRow{{"id", "7"},       {"codebar", codebar}, {"nomproduit", "Tel " + codebar},
                     {"prixg", prixg},  {"prixt", prixt},     {"qt", qt},
                     {"prixt2", "950"}, {"cridi", "0"},       {"verssement", "0"}};
}

} // namespace

class TestCredit : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the preference files, one per test, so settings one test writes never reach the
    // next.
    int m_n = 0;
    // Local HTTP peer that serves the fixtures and records every request for the checks.
    RecordingPeer m_peer;
    // Recreated in init and dropped in cleanup, so each test sees only the documents it printed
    // itself.
    std::unique_ptr<RecordingPrintService> m_printer;

    // A counter whose cart holds "P" (800 / 1000) twice and "Q" (60 / 250) once.
    std::unique_ptr<enter> counterWithCart()
    {
        auto screen = counterWithScans("Amal", {"P", "P", "Q"});
        // Forgets the requests the scans made, so the tests count only what the dialog posts.
        m_peer.clearRequests();
        return screen;
    }

    CreditDialog* openCredit(enter& screen, int row)
    {
        // creditLine opens the dialog as a child of the screen; findChild returns null when none
        // opened, which callers check with QVERIFY.
        screen.creditLine(row);
        return screen.findChild<CreditDialog*>();
    }

    // Fills name and payment, overrides the total only when one is given, then clicks credit; an
    // empty total leaves the dialog's own amount, 2000 for row 0.
    void confirm(CreditDialog* dialog, const QString& name, const QString& payment,
                 const QString& total = {})
    {
        dialog->nameField()->setText(name);
        dialog->paymentField()->setText(payment);
        if (!total.isEmpty())
            dialog->totalField()->setText(total);
        dialog->creditButton()->click();
    }

private slots:
    void initTestCase()
    {
        // Every test points the server at this peer, so it must listen before any test runs.
        QVERIFY(m_peer.listen());
        // A small image saved here becomes the logo preference, giving the printed tickets a real
        // logo file.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(m_dir.filePath("logo.png")));
    }

    // Runs the event loop for 300 ms before the test object and its peer are destroyed.
    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        // p1.json, p2.json and so on: a new file for each test.
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        for (const auto& [key, value] :
             QList<QPair<QString, QString>>{{"langage", "Francer"},
                                            {"boutique", "Amal"},
                                            {"telephone", "0550123456"},
                                            {"user", "Amine"},
                                            {"logo", m_dir.filePath("logo.png")}})
            store.setText(key, value);
        // A fixed time keeps time-derived values the same on every run.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 5, 30)));
        Connectivity::setForTests(Connectivity::Kind::None);
        pointServerAt(m_peer.baseUrl());
        // Lot P with id 31, cost 800, price 1000 and reduced price 950: a lookup on it gives 950 ×
        // 2 = 1900 for the two-piece cart line.
        QJsonObject p = lot("P", "Tel P", "1000");
        p["prixg"] = "800";
        p["prixt2"] = "950";
        p["id"] = "31";
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({p, lot("Q", "Cahier", "250")})});
        // Empty lists for the other reads; a test serves its own crid1.php list when it needs
        // credit clients.
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        // Both writes answer ok unless a test queues a failure with serveNext.
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        m_peer.serveWrite("cridi.php", Fixture{200, "ok"});
        // Starts each test with no recorded requests.
        m_peer.clearRequests();
        m_printer = std::make_unique<RecordingPrintService>();
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        m_printer.reset();
        Clock::reset();
    }

    // --- the rules ------------------------------------------------------------------------

    void fillsFromTheLastCartLine()
    {
        // Two P lines: only the last, 800 / 1000 × 2, is taken, so the first line's 1 / 1 never
        // shows.
        const QList<ServerRow> cart{line("P", "1", "1", "1"), line("Q", "60", "250", "1"),
                                    line("P", "800", "1000", "2")};
        const auto values = credit::fromCart(cart, line("P", "", "", ""));
        QVERIFY(values.ok() && values->has_value());
        QCOMPARE((*values)->nomproduit, "Tel P");
        // prixt 1000 × 2 = 2000, prixg 800 × 2 = 1600, and priixbini is the profit 2000 − 1600 =
        // 400.
        QCOMPARE((*values)->prixt, "2000");
        QCOMPARE((*values)->prixg, "1600");
        QCOMPARE((*values)->priixbini, "400");
        QCOMPARE((*values)->total, "2000");
        // An absent barcode is no error, only no values.
        QVERIFY(!credit::fromCart(cart, line("Z", "", "", ""))->has_value());
        // A fractional price or an empty quantity is refused outright.
        QVERIFY(!credit::fromCart({line("P", "800", "1000.5", "2")}, cart.last()).ok());
        QVERIFY(!credit::fromCart({line("P", "800", "1000", "")}, cart.last()).ok());
    }

    void catalogueLookupByIdOrBarcode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        // The catalogue rows and the line all carry id 7 from line(), so the id finds the line's
        // own lot; Q is a real barcode but of another product.
        QTest::newRow("id") << "7" << true;
        QTest::newRow("barcode") << "P" << true;
        QTest::newRow("neither") << "8" << false;
        QTest::newRow("another product's barcode") << "Q" << false;
    }

    // Only the whole id or barcode of the line's own product finds its lot, whose reduced
    // price and cost count for the line's quantity.
    void catalogueLookupByIdOrBarcode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const QList<ServerRow> catalogue{line("P", "800", "1000", "1"),
                                         line("Q", "60", "250", "1")};
        const auto values = credit::fromCatalogue(catalogue, line("P", "800", "1000", "2"), typed);
        QVERIFY(values.ok());
        QCOMPARE(values->has_value(), found);
        if (found) {
            // Reduced price 950 × 2 = 1900, cost 800 × 2 = 1600, profit 1900 − 1600 = 300.
            QCOMPARE((*values)->prixt, "1900");
            QCOMPARE((*values)->prixg, "1600");
            QCOMPARE((*values)->priixbini, "300");
            QCOMPARE((*values)->total, "1900");
        }
    }

    void creditRise_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<qint64>("rise"); // -1: refused
        // The rise is total minus payment, as 2000 − 500 = 1500 or 1800 − 500 = 1300; a payment
        // equal to the total gives 0 and is still accepted.
        QTest::newRow("part paid") << "2000"
                                   << "500" << qint64(1500);
        QTest::newRow("nothing paid") << "2000"
                                      << "0" << qint64(2000);
        QTest::newRow("total typed lower") << "1800"
                                           << "500" << qint64(1300);
        QTest::newRow("all paid") << "1000"
                                  << "1000" << qint64(0);
        // Refused: a payment above the total, an empty payment, or a total not above 0.
        QTest::newRow("payment above the total") << "1000"
                                                 << "2100" << qint64(-1);
        QTest::newRow("empty payment") << "1000"
                                       << "" << qint64(-1);
        QTest::newRow("a total of 0") << "0"
                                      << "0" << qint64(-1);
        QTest::newRow("a total below 0") << "-100"
                                         << "0" << qint64(-1);
    }

    void creditRise()
    {
        QFETCH(QString, total);
        QFETCH(QString, payment);
        QFETCH(qint64, rise);
        const Result<qint64> got = credit::creditRise(total, payment);
        // ok must match whether a rise is expected, and the value is compared only when accepted.
        QCOMPARE(got.ok(), rise >= 0);
        if (rise >= 0)
            QCOMPARE(*got, rise);
    }

    void marksTheLine()
    {
        // With nothing paid, cridi takes the line's unit price 1000 and verssement stays 0; with
        // 500 paid, verssement becomes 500 and cridi stays 0.
        ServerRow unpaid = line("P", "800", "1000", "2");
        credit::markLine(unpaid, "0");
        QCOMPARE(unpaid.value(u"cridi"), "1000"); // the unit price, whatever the quantity
        QCOMPARE(unpaid.value(u"verssement"), "0");
        ServerRow part = line("P", "800", "1000", "2");
        credit::markLine(part, "500");
        QCOMPARE(part.value(u"cridi"), "0");
        QCOMPARE(part.value(u"verssement"), "500");
    }

    // --- the dialog on the counter ----------------------------------------------------------

    void postsTheElevenKeysThenMarksTheLine()
    {
        auto screen = counterWithCart();
        CreditDialog* dialog = openCredit(*screen, 0);
        QVERIFY(dialog);
        // Row 0 is P × 2, so the dialog opens on the 2000 total from the cart line.
        QCOMPARE(dialog->totalField()->text(), "2000");
        confirm(dialog, "Ali", "500");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        const RecordedRequest post = m_peer.requestsTo("/torvane/cridi.php").first();
        QStringList keys, values;
        // The form keeps its order, so keys and values are collected side by side.
        for (const auto& [k, v] : post.form) {
            keys << k;
            values << v;
        }
        // The eleven keys, then the line the row credits: its barcode and size.
        QCOMPARE(keys,
                 (QStringList{"nom", "prenom", "card", "telephone", "nomproduit", "prixt", "prixg",
                              "priixbini", "cridi", "numbon", "qut", "codebar", "taille"}));
        // The name fills both nom and telephone; cridi carries the payment 500, numbon the
        // screen's bon, qut the quantity 2.
        QCOMPARE(values.mid(0, 11),
                 (QStringList{"Ali", "", "", "Ali", "Tel P", "2000", "1600", "400", "500",
                              bonNumber(screen->seed()).value(), "2"}));
        // The posted barcode is only checked to be non-empty.
        QVERIFY(!values.at(11).isEmpty());
        // Each post carries an Idempotency-Key, which a retry of the same row reuses.
        QVERIFY(!post.header("Idempotency-Key").isEmpty());
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        // Credit 2000 − 500 = 1500, and the cart line is marked as markLine does for a 500
        // payment.
        QCOMPARE(screen->credit(), 1500.0);
        QCOMPARE(screen->cart().at(0).value(u"verssement"), "500");
        QCOMPARE(screen->cart().at(0).value(u"cridi"), "0");
    }

    // A client of the credit list picked in the drop-down, after the field once lost the
    // focus, names the credit that is posted.
    void aClientPickedFromTheDropDownNamesTheCredit()
    {
        // A credit list with one client whose phone starts with 0661.
        m_peer.serveRead(
            "crid1.php",
            Fixture{200, jsonArray({QJsonObject{
                             {"nom", "Karim"}, {"prenom", "B"}, {"telephone", "0661000000"}}})});
        auto screen = counterWithCart();
        CreditDialog* dialog = openCredit(*screen, 0);
        QVERIFY(dialog);
        // Types 0661 into the client search and picks the first suggestion, which fills the name
        // field.
        QVERIFY(testing::pickSuggestion(dialog->clientSearch(), "0661", 0));
        QCOMPARE(dialog->nameField()->text(), "Karim");
        dialog->creditButton()->click();
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/cridi.php").first(), "nom"), "Karim");
    }

    void amountsOfTheConfirmation_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QString>("cridi");
        QTest::addColumn<QString>("prixt");     // the credit row's
        QTest::addColumn<QString>("priixbini"); // the credit row's
        // Nothing paid: credit 2000 − 0 = 2000, the cart line's cridi is the unit price 1000, and
        // the row posts prixt 2000 with profit 2000 − 1600 = 400.
        QTest::newRow("nothing paid") << "0"
                                      << "" << 2000.0 << "1000"
                                      << "2000"
                                      << "400";
        // The row carries the total the seller confirmed: every reader of it owes what the
        // banner shows.
        QTest::newRow("total typed lower") << "500"
                                           << "1800" << 1300.0 << "0"
                                           << "1800"
                                           << "200";
    }

    void amountsOfTheConfirmation()
    {
        QFETCH(QString, payment);
        QFETCH(QString, total);
        QFETCH(double, credit);
        QFETCH(QString, cridi);
        QFETCH(QString, prixt);
        QFETCH(QString, priixbini);
        auto screen = counterWithCart();
        confirm(openCredit(*screen, 0), "Ali", payment, total);
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        const RecordedRequest row = m_peer.requestsTo("/torvane/cridi.php").first();
        QCOMPARE(formValue(row, "prixt"), prixt);
        QCOMPARE(formValue(row, "priixbini"), priixbini);
        // Posted prixt minus posted cridi, which holds the payment, equals the screen's credit:
        // 1800 − 500 = 1300 for the lowered total.
        QCOMPARE(
            double(formValue(row, "prixt").toLongLong() - formValue(row, "cridi").toLongLong()),
            screen->credit());
        QCOMPARE(screen->credit(), credit);
        // The cart line keeps the unit price as cridi only when nothing was paid.
        QCOMPARE(screen->cart().at(0).value(u"cridi"), cridi);
    }

    void productTypedAsCatalogueId()
    {
        auto screen = counterWithCart();
        CreditDialog* dialog = openCredit(*screen, 0);
        dialog->productField()->clear();
        // 31 is P's catalogue id from init; the field keeps the typed id rather than being
        // replaced.
        QTest::keyClicks(dialog->productField(), "31");
        QCOMPARE(dialog->productField()->text(), "31");
        // The lot's reduced price for two pieces: 950 × 2 = 1900, profit 1900 − 1600 = 300.
        QCOMPARE(dialog->totalField()->text(), "1900");
        confirm(dialog, "Ali", "0");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        const RecordedRequest post = m_peer.requestsTo("/torvane/cridi.php").first();
        QCOMPARE(formValue(post, "prixt"), "1900");
        QCOMPARE(formValue(post, "prixg"), "1600");
        QCOMPARE(formValue(post, "priixbini"), "300");
        QCOMPARE(formValue(post, "qut"), "2");
    }

    void identifierChangesTheLineOnlyOnACompleteMatch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("posted"); // nomproduit, prixt, prixg, priixbini, qut
        // Untouched line values: 1000 × 2 = 2000, 800 × 2 = 1600, profit 400.
        const QStringList line{"Tel P", "2000", "1600", "400", "2"};
        // The reduced price of the line's own lot, for the line's two pieces.
        const QStringList lot{"Tel P", "1900", "1600", "300", "2"};
        // The IMEI starts with 3, the coque's whole id, and C is the coque's barcode; neither
        // names the line's product, so the line stays as it was.
        QTest::newRow("IMEI beginning with another product's id") << "356789012345678" << line;
        QTest::newRow("another product's whole id") << "3" << line;
        QTest::newRow("another product's barcode") << "C" << line;
        QTest::newRow("the line's own id") << "31" << lot;
        QTest::newRow("the line's own barcode") << "P" << lot;
    }

    // The identifier typed, one key at a time, changes the credit only once it is the whole
    // id or barcode of the line's own product; the profit then counts every piece's cost.
    void identifierChangesTheLineOnlyOnACompleteMatch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, posted);
        QJsonObject p = lot("P", "Tel P", "1000");
        p["prixg"] = "800";
        p["prixt2"] = "950";
        p["id"] = "31";
        // A second lot with id 3 and barcode C, so prefixes of typed identifiers can match another
        // product.
        QJsonObject coque = lot("C", "Coque Silicone", "500");
        coque["prixt2"] = "450";
        coque["id"] = "3";
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({coque, p, lot("Q", "Cahier", "250")})});
        auto screen = counterWithCart();
        CreditDialog* dialog = openCredit(*screen, 0);
        QVERIFY(dialog);
        dialog->productField()->clear();
        // One key per click, so every prefix is checked; only the full text may change the total.
        for (const QChar c : typed) {
            QTest::keyClicks(dialog->productField(), QString(c));
            if (dialog->productField()->text() != typed) // a part of it changes nothing
                QCOMPARE(dialog->totalField()->text(), "2000");
        }
        QCOMPARE(dialog->totalField()->text(), posted[1]);
        confirm(dialog, "Sami", "0");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        const RecordedRequest row = m_peer.requestsTo("/torvane/cridi.php").first();
        QStringList values;
        for (const char* key : {"nomproduit", "prixt", "prixg", "priixbini", "qut"})
            values << formValue(row, QString::fromLatin1(key));
        QCOMPARE(values, posted);
        // With payment 0 the credit equals the posted prixt, 2000 or 1900.
        QTRY_COMPARE(screen->credit(), posted[1].toDouble()); // once the answer is back
    }

    void refusedFormsPostNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("total"); // empty: as the dialog filled it
        // Each row breaks one rule; the expected message need only be a substring of the dialog's
        // messages.
        QTest::newRow("no name") << ""
                                 << "0"
                                 << "enter votre num de telephone"
                                 << "";
        QTest::newRow("no payment") << "Ali"
                                    << ""
                                    << "Text est vide"
                                    << "";
        QTest::newRow("payment above the total") << "Ali"
                                                 << "2100"
                                                 << "dépasse"
                                                 << "";
        // A total of 0 typed over the computed 2000.
        QTest::newRow("a total of 0") << "Ali"
                                      << "0"
                                      << "supérieur à 0"
                                      << "0";
    }

    void refusedFormsPostNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, payment);
        QFETCH(QString, message);
        QFETCH(QString, total);
        auto screen = counterWithCart();
        CreditDialog* dialog = openCredit(*screen, 0);
        confirm(dialog, name, payment, total);
        // Waits 100 ms so that any post sent would have reached the peer before the check.
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/cridi.php").isEmpty());
        QVERIFY2(dialog->messages().contains(message), qPrintable(dialog->messages()));
        QCOMPARE(screen->credit(), 0.0);
    }

    void failedPostChangesNothingAndRetriesTheSameRow()
    {
        auto screen = counterWithCart();
        // Only the next POST to cridi.php answers 500; later ones get the ok fixture from init.
        m_peer.serveNext("POST", "/torvane/cridi.php", Fixture{500, "erreur", "text/plain"});
        CreditDialog* dialog = openCredit(*screen, 0);
        confirm(dialog, "Ali", "500");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        // After the failure the dialog is enabled again and stays open, with credit and cart line
        // untouched.
        QTRY_VERIFY(dialog->isEnabled());
        QVERIFY(screen->findChild<CreditDialog*>());
        QCOMPARE(screen->credit(), 0.0);
        QCOMPARE(screen->cart().at(0).value(u"verssement"), "0");
        QVERIFY(!dialog->messages().isEmpty());

        // The second click resends the same row with the same Idempotency-Key, and this time 2000
        // − 500 = 1500 is credited.
        dialog->creditButton()->click();
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 2);
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/cridi.php");
        QCOMPARE(posts.at(1).header("Idempotency-Key"), posts.at(0).header("Idempotency-Key"));
        QCOMPARE(screen->credit(), 1500.0);
    }

    void reopeningOnAnotherLineTakesThatLine()
    {
        auto screen = counterWithCart();
        CreditDialog* first = openCredit(*screen, 0);
        first->nameField()->setText("Ali");
        // Cancelling closes the dialog without a post.
        first->cancelButton()->click();
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        CreditDialog* second = openCredit(*screen, 1);
        QCOMPARE(second->nameField()->text(), "Ali"); // the name outlives the dialog
        // Row 1 is Q × 1 at 250, so the total is 250.
        QCOMPARE(second->totalField()->text(), "250");
        second->creditButton()->click();
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/cridi.php").first(), "nomproduit"),
                 "Cahier");
    }

    void creditScanAndRecordShareOneBon()
    {
        auto screen = counterWithCart();
        confirm(openCredit(*screen, 0), "Ali", "0");
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        // The bon posted with the credit, compared later with the sale's lines.
        const QString bon = formValue(m_peer.requestsTo("/torvane/cridi.php").first(), "numbon");
        // The clock moves on before the scan; the sale must still use the credit's bon.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 9, 0)));
        QSignalSpy scanned(screen.get(), &enter::scanFinished);
        screen->scanField()->setText("Q");
        screen->scan();
        QVERIFY(scanned.wait(2000));
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        // Recording posts one advente.php line per cart line, two here, and prints the ticket to
        // the recording printer.
        screen->command(CounterCommand::RecordPrint);
        QVERIFY(finished.wait(3000));
        const QList<RecordedRequest> lines = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(lines.size(), 2);
        for (const RecordedRequest& sold : lines)
            QCOMPARE(formValue(sold, "numbon"), bon);
        // The ticket names the credit client.
        QVERIFY(pdfText(m_printer->lastDocument()).contains("Nom et prenom: Ali"));
        // Once printing finishes as printed, the cart is empty.
        m_printer->finish(PrintService::Outcome::Printed);
        QVERIFY(screen->cart().isEmpty());

        // The next sale is a new purchase, with no credit client on its ticket.
        screen->scanField()->setText("Q");
        screen->scan();
        QVERIFY(scanned.wait(2000));
        // The new sale gets another bon.
        QVERIFY(bonNumber(screen->seed()).value() != bon);
        screen->command(CounterCommand::RecordPrint);
        QVERIFY(finished.wait(3000));
        const QString text = pdfText(m_printer->lastDocument());
        QVERIFY2(!text.contains("Ali"), qPrintable(text));
    }
};

// Runs the tests under a QApplication, which the dialog and fields need.
QTEST_MAIN(TestCredit)
#include "tst_credit.moc"
