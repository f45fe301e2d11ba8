/*
 * Tests the counter's client sales: F4 with a phone number, the client dialog with a picked client
 * and its paper choice, and a line put on credit, all against a RecordingPeer that serves both the
 * shop scripts and the cloud endpoint. initTestCase points the cloud environment at the peer and
 * saves a logo. init gives each case new preferences, a fixed clock, Wi-Fi, canned answers for the
 * catalogue, sales, credits and both client lists, and a RecordingPrintService that holds each
 * print job until the case finishes it. Cases drive an enter screen, then check the form posts the
 * peer recorded, the questions QuestionSeam saw and what the cart kept.
 */
#include "counter/clientsale.h"
#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counterfixtures.h"
#include "documents/code.h"
#include "documents/saleticket.h"
#include "logcapture.h"
#include "pdfcheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "recordingpeer.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/suggestionfield.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;
using Outcome = PrintService::Outcome;

namespace {

// The cloud path the sale copies are posted to. init serves it, and
// pickedClientNamesTheRecordedLines counts the posts sent there.
const QByteArray kVente = "/v1/projects/shop-test/databases/(default)/documents/vente";

// The name, NIF, NIS, RCN and address are built from the client's name, so invoice text can be
// checked for values such as "Rue Karim" and "NIF-Karim".
QJsonObject client(const QString& nom, const QString& phone)
{
    return QJsonObject{{"nom", nom},
                       {"numtelephone", phone},
                       {"NIF", QString("NIF-" + nom)},
                       {"NIS", QString("NIS-" + nom)},
                       {"RCN", QString("RCN-" + nom)},
                       {"adrasse", QString("Rue " + nom)}};
}

} // namespace

class TestClientSale : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the preference files, so each case starts with preferences of its own.
    int m_n = 0;
    RecordingPeer m_peer;
    // Made new in init and reset in cleanup, so jobs never carry over from one case to the next.
    std::unique_ptr<RecordingPrintService> m_printer;

    // A counter with "A" (250 × 3) and "B" (100 × 1) in its cart, its client list loaded.
    std::unique_ptr<enter> counterWithCart()
    {
        // Three scans of "A" and one of "B" give two lines: A with qt 3 and B with qt 1. Requests
        // are cleared so a case counts only its own posts.
        auto screen = counterWithScans("Amal", {"A", "A", "A", "B"});
        m_peer.clearRequests();
        return screen;
    }

    // Picks the first suggestion of the client dialog for the typed text; answers the paper
    // dialog.
    QDialog* pickClient(enter& screen, const QString& typed)
    {
        // Clicks the client sale button through a meta-call. Without the search field it opens,
        // the helper returns nullptr.
        QMetaObject::invokeMethod(screen.findChild<QObject*>("venteClient"), "click");
        auto* search = screen.findChild<SuggestionField*>("clientSearch");
        if (!search)
            return nullptr;
        // Picked from the drop-down by a click, after the field once lost the focus.
        if (!testing::pickSuggestion(search, typed, 0))
            return nullptr;
        // Null when the pick did not open the paper dialog.
        return screen.findChild<QDialog*>("paperDialog");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        // Set before any screen exists, so cloud copies go to m_peer instead of a real endpoint.
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
        // A 40×20 logo, saved once for all cases and named by the "logo" preference for invoices.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(m_dir.filePath("logo.png")));
    }

    // Lets events still queued from the last case run before the application ends.
    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        // A new preference file for each case, numbered by m_n.
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        for (const auto& [key, value] :
             QList<QPair<QString, QString>>{{"langage", "Francer"},
                                            {"boutique", "Amal"},
                                            {"telephone", "0550123456"},
                                            {"user", "Amine"},
                                            {"facebook", "https://amal.example"},
                                            {"NIF", "NIF-SHOP"},
                                            {"logo", m_dir.filePath("logo.png")}})
            store.setText(key, value);
        // A fixed clock makes the dates the counter writes the same on every run.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 5, 30)));
        Connectivity::setForTests(Connectivity::Kind::Wifi);
        pointServerAt(m_peer.baseUrl());
        // With these prices counterWithCart's cart totals 3 × 250 + 100 = 850.
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "250"),
                                                                lot("B", "Cahier", "100")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        // Two clients whose phones start alike, and a third only client.php knows.
        m_peer.serveRead(
            "getclient.php",
            Fixture{200, jsonArray({QJsonObject{{"nom", "Karim"}, {"numtelephone", "0661"}},
                                    QJsonObject{{"nom", "Lina"}, {"numtelephone", "06612"}}})});
        // Karim is in both lists. Nadia is known only to client.php, which is what the "only a
        // suggestion" row relies on.
        m_peer.serveRead("client.php", Fixture{200, jsonArray({client("Karim", "0661"),
                                                               client("Nadia", "0770")})});
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        m_peer.serveWrite("addventeclient.php", Fixture{200, "ok"});
        // The cloud post is answered with a document name, as a stored copy would be.
        m_peer.serve(
            "POST", kVente,
            Fixture{
                200,
                R"({"name": "projects/shop-test/databases/(default)/documents/vente/x", "fields": {}})"});
        // Drops the requests made during set-up, so cases count only their own.
        m_peer.clearRequests();
        m_printer = std::make_unique<RecordingPrintService>();
        // asked() then holds only the questions of this case.
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        m_printer.reset();
        // Returns the clock to real time for whatever runs next.
        Clock::reset();
    }

    // --- the rules --------------------------------------------------------------------------

    void phoneNamesTheFirstExactClient_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("row");
        // The phone must match exactly. "066" is a prefix of two phones and matches none (-1), and
        // "0770" appears twice, so the first of those rows (index 2) is returned.
        QTest::newRow("shorter phone") << "0661" << 0;
        QTest::newRow("longer phone") << "06612" << 1;
        QTest::newRow("prefix of both") << "066" << -1;
        QTest::newRow("first of two rows") << "0770" << 2;
    }

    void phoneNamesTheFirstExactClient()
    {
        QFETCH(QString, phone);
        QFETCH(int, row);
        const QList<ServerRow> clients{{{"nom", "Karim"}, {"numtelephone", "0661"}},
                                       {{"nom", "Lina"}, {"numtelephone", "06612"}},
                                       {{"nom", "Nadia"}, {"numtelephone", "0770"}},
                                       {{"nom", "Nadia bis"}, {"numtelephone", "0770"}}};
        // findClient gives the index of the first row whose phone equals the typed one, or -1.
        QCOMPARE(clientsale::findClient(clients, phone), qsizetype(row));
    }

    void clientPurchaseLineHasNineKeys()
    {
        // The form takes six fields of the line, then time, user and phone, in that order. qt is
        // never posted, so a line of three goes up once.
        const ServerRow line{{"id", "11"},     {"nomproduit", "Stylo"}, {"prixg", "60"},
                             {"prixt", "250"}, {"priixbini", "190"},    {"codebar", "A"},
                             {"qt", "3"}};
        const Result<FormFields> form = clientsale::clientPurchaseForm(
            line, "Karim", "0661", QDateTime(QDate(2026, 12, 13), QTime(10, 5)));
        QVERIFY(form.ok());
        QStringList pairs;
        for (const auto& [k, v] : *form)
            pairs << k + '=' + v;
        QCOMPARE(pairs,
                 (QStringList{"id=11", "nomproduit=Stylo", "prixg=60", "prixt=250", "priixbini=190",
                              "codebar=A", "time=Sun, Dec 13, 2026", "user=Karim", "phone=0661"}));
        ServerRow missing = line;
        // With priixbini no longer text, the form is refused rather than sent with a gap.
        missing.insertNonText("priixbini");
        QVERIFY(!clientsale::clientPurchaseForm(missing, "Karim", "0661", QDateTime()).ok());
    }

    void previewPaidAmount()
    {
        // Worked numbers: 1200 with 200 gives 1000, while 1200 with 0 gives 0, not 1200.
        QCOMPARE(versementFor(1200, 200), 1000.0);
        QCOMPARE(versementFor(1200, 0), 0.0);
    }

    // --- F4 -------------------------------------------------------------------------------------

    void f4PostsEachLineOnceAndEmptiesTheCartFromThePreview()
    {
        auto screen = counterWithCart();
        screen->command(CounterCommand::ClientSale);
        auto* phone = screen->findChild<QLineEdit*>("clientPhone");
        QVERIFY(phone);
        // "0661" matches Karim exactly after four characters, and the dialog acts at once, before
        // "06612" can be typed.
        QTest::keyClicks(phone, "0661"); // Karim, before "06612" could be typed
        // The two cart lines, A and B, each lead to one addventeclient post and no advente post.
        QTRY_COMPARE(m_peer.requestsTo("/torvane/addventeclient.php").size(), 2);
        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/addventeclient.php");
        QCOMPARE(formValue(posts.at(0), "codebar"), "A"); // qt 3, posted once, no quantity
        QCOMPARE(formValue(posts.at(0), "qt"), "<absent>");
        QCOMPARE(formValue(posts.at(0), "user"), "Karim");
        QCOMPARE(formValue(posts.at(0), "phone"), "0661");
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty()); // no sale line
        QVERIFY(!screen->findChild<QLineEdit*>("clientPhone"));

        auto* preview = screen->findChild<QDialog*>("preview");
        QVERIFY(preview);
        // Gives the two posts' answers time to come back before the preview is used.
        QTest::qWait(50); // the answers
        // The preview's button empties the cart and its total without posting anything more.
        preview->findChild<QPushButton*>("vente")->click();
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->total(), 0.0);

        // The client holds for the next plain sale.
        screen->scanField()->setText("B");
        QSignalSpy scanned(screen.get(), &enter::scanFinished);
        screen->scan();
        // The scan is checked before RecordKeep, so the recorded line is B's alone.
        QVERIFY(scanned.wait(2000));
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        screen->command(CounterCommand::RecordKeep);
        QVERIFY(finished.wait(3000));
        const RecordedRequest sold = m_peer.requestsTo("/torvane/advente.php").first();
        QCOMPARE(formValue(sold, "nom"), "Karim");
        // The client chosen by F4 names the next plain sale's line.
        QCOMPARE(formValue(sold, "telephone"), "0661");
    }

    void f4WithAFailedPostKeepsTheCart_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<QString>("title");
        QTest::newRow("refused") << false << "Achat non enregistré";
        // Without an answer the server may hold the line: never "not recorded".
        QTest::newRow("no answer") << true << "Achat non vérifié";
    }

    void f4WithAFailedPostKeepsTheCart()
    {
        QFETCH(bool, stuck);
        QFETCH(QString, title);
        using namespace std::chrono_literals;
        // Shortens the second time limit, so a post left without an answer gives up quickly. The
        // normal values are set back at the end of the case.
        LocalServer::setTransferTimeouts(30s, 200ms);
        setWriteCheckPace(0ms, 1); // the check gives up at once
        auto screen = counterWithCart();
        Fixture failure{500, "no", "text/plain"};
        failure.stuck = stuck;
        // Only the next addventeclient post fails. The other line's post still gets the served
        // "ok". With stuck set, the failing post gets no answer at all.
        m_peer.serveNext("POST", "/torvane/addventeclient.php", failure);
        startLogCapture();
        capturedLog().clear();
        screen->command(CounterCommand::ClientSale);
        // "06612" picks Lina. The failing post is the first of the two sent.
        QTest::keyClicks(screen->findChild<QLineEdit*>("clientPhone"), "06612");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/addventeclient.php").size(), 2);
        // Both posts have answered (or given up) once the failed one is logged.
        QTRY_VERIFY(capturedLog().join('\n').contains("client purchase line not stored"));
        stopLogCapture();
        QTest::qWait(100);
        auto* preview = screen->findChild<QDialog*>("preview");
        QVERIFY(preview);
        // Answers the question the preview's button raises. Both lines stay in the cart, and the
        // question's title tells a refused post from an unverified one.
        QuestionSeam::setNextAnswer(0);
        preview->findChild<QPushButton*>("vente")->click();
        QCOMPARE(screen->cart().size(), 2);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().title, title);
        LocalServer::setTransferTimeouts(30s, 5s);
        setWriteCheckPace(1000ms, 6);
    }

    void f4WithAnEmptyCartPostsNothing()
    {
        // A counter with nothing scanned. Its catalogue is awaited and its start-up requests are
        // cleared before F4.
        enter screen("Amal");
        QTRY_VERIFY(!screen.catalogue().isEmpty());
        QTest::qWait(100);
        m_peer.clearRequests();
        screen.command(CounterCommand::ClientSale);
        QTest::keyClicks(screen.findChild<QLineEdit*>("clientPhone"), "0661");
        // The preview still opens for an empty cart, with no post made.
        QTRY_VERIFY(screen.findChild<QDialog*>("preview"));
        QVERIFY(m_peer.requestsTo("/torvane/addventeclient.php").isEmpty());
    }

    // --- "Vente Cleint" -----------------------------------------------------------------------

    void pickedClientNamesTheRecordedLines_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("phone");
        // "0661" is Karim in both lists. "0770" is Nadia, found only among client.php's
        // suggestions.
        QTest::newRow("in the client list") << "0661"
                                            << "Karim"
                                            << "0661";
        QTest::newRow("only a suggestion") << "0770"
                                           << "Nadia"
                                           << "0770";
    }

    void pickedClientNamesTheRecordedLines()
    {
        QFETCH(QString, typed);
        QFETCH(QString, nom);
        QFETCH(QString, phone);
        auto screen = counterWithCart();
        QTest::qWait(100); // the client list
        QDialog* paper = pickClient(*screen, typed);
        QVERIFY(paper);
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        // The ticket choice records the sale. Each of its two lines must carry the picked client's
        // name and phone.
        paper->findChild<QPushButton*>("ticket")->click();
        QVERIFY(finished.wait(3000));
        const QList<RecordedRequest> lines = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(lines.size(), 2);
        for (const RecordedRequest& line : lines) {
            QCOMPARE(formValue(line, "nom"), nom);
            QCOMPARE(formValue(line, "telephone"), phone);
        }
        // QTRY, because the cloud copies may arrive after recordingFinished. They carry the shop's
        // phone, not the client's.
        QTRY_COMPARE(m_peer.requestsTo(kVente).size(), 2);
        for (const RecordedRequest& r : m_peer.requestsTo(kVente)) {
            const QJsonObject fields =
                QJsonDocument::fromJson(r.body).object()["fields"].toObject();
            QCOMPARE(fields["telephone"].toObject()["stringValue"].toString(), "0550123456");
        }
        // The roll ticket carries the shop phone in its card.
        QVERIFY(decodeOne(m_printer->lastDocument(), "QRCode").contains("+213 0550123456"));
    }

    // The invoice given up (its paper dialog closed by Escape), the cart goes on credit to
    // another client: its lines are not recorded under the invoice's client.
    void givenUpInvoiceLeavesNoClientBehind()
    {
        // The credit script is served, so the credit post stored by the dialog succeeds.
        m_peer.serveWrite("cridi.php", Fixture{200, "ok"});
        auto screen = counterWithCart();
        QTest::qWait(100); // the client list
        QPointer<QDialog> paper = pickClient(*screen, "0661");
        QVERIFY(paper);
        // Escape closes the paper dialog. The QPointer turns null once it is gone.
        QTest::keyClick(paper, Qt::Key_Escape);
        QTRY_VERIFY(!paper);
        // Opens the credit dialog of the first line, for Lina, with a payment of 0.
        screen->creditLine(0);
        auto* credit = screen->findChild<CreditDialog*>();
        QVERIFY(credit);
        credit->nameField()->setText("Lina");
        credit->paymentField()->setText("0");
        QTest::mouseClick(credit->creditButton(), Qt::LeftButton);
        QTRY_COMPARE(m_peer.requestsTo("/torvane/cridi.php").size(), 1);
        QTRY_VERIFY(!screen->findChild<CreditDialog*>());
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        // F1 is sent as a press and a release to the scan field, as the keyboard would send them.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(screen->scanField(), &key);
        }
        QVERIFY(finished.wait(3000));
        const QList<RecordedRequest> lines = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(lines.size(), 2);
        for (const RecordedRequest& line : lines) {
            // With the invoice given up, the lines fall back to "client" and the shop's own phone,
            // not Karim's.
            QCOMPARE(formValue(line, "nom"), QStringLiteral("client"));
            QCOMPARE(formValue(line, "telephone"), QStringLiteral("0550123456"));
        }
    }

    // The sale is recorded before the paper: however the job ends, the cart empties and the
    // paper dialog closes; a job that failed tells the seller, who may print it again.
    void printOutcomeDecidesTheCart_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("ticket printed") << "ticket" << Outcome::Printed;
        QTest::newRow("ticket abandoned") << "ticket" << Outcome::Abandoned;
        QTest::newRow("ticket failed") << "ticket" << Outcome::Failed;
        QTest::newRow("invoice abandoned") << "a4" << Outcome::Abandoned;
        QTest::newRow("invoice failed") << "a4" << Outcome::Failed;
    }

    void printOutcomeDecidesTheCart()
    {
        QFETCH(QString, paper);
        QFETCH(Outcome, outcome);
        auto screen = counterWithCart();
        QTest::qWait(100);
        QPointer<QDialog> dialog = pickClient(*screen, "0661");
        QVERIFY(dialog);
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        // The recording finishes while the print job is still held open by m_printer.
        dialog->findChild<QPushButton*>(paper)->click();
        QVERIFY(finished.wait(3000));
        QCOMPARE(m_printer->requests().size(), 1);
        if (paper == "a4") {
            const QByteArray pdf = m_printer->lastDocument();
            // 595 × 842 points is the A4 page size in PDF units. The text must hold both the
            // client's and the shop's details.
            QCOMPARE(pdfFacts(pdf).pageSizes.value(0).toSize(), QSize(595, 842));
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains("Rue Karim") && text.contains("NIF-Karim") &&
                         text.contains("NIF-SHOP"),
                     qPrintable(text));
        }
        // Answers the question a failed job raises. No question is expected for the other
        // outcomes.
        QuestionSeam::setNextAnswer(1); // "oki"
        m_printer->finish(outcome);
        // The cart is already empty whatever the outcome, since the sale was recorded before the
        // job ended.
        QVERIFY(screen->cart().isEmpty());
        QTRY_VERIFY(dialog.isNull()); // the paper dialog closes with the sale
        QCOMPARE(QuestionSeam::asked().size(), outcome == Outcome::Failed ? 1 : 0);
        QTest::qWait(50);
        // Still two advente posts: a failed or abandoned job records nothing again.
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
    }

    // A shop without a logo, or whose logo file is gone, has its A4 invoice all the same.
    void invoiceWithoutItsLogoPrints()
    {
        // The logo preference names a file that does not exist.
        PreferenceStore::instance().setText("logo", m_dir.filePath("missing.png"));
        auto screen = counterWithCart();
        QTest::qWait(100);
        QDialog* paper = pickClient(*screen, "0661");
        QVERIFY(paper);
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        paper->findChild<QPushButton*>("a4")->click();
        QVERIFY(finished.wait(3000));
        QCOMPARE(m_printer->requests().size(), 1);
        // The job must carry no errors even though the logo could not be read.
        QVERIFY(m_printer->requests().first().errors.isEmpty());
        QVERIFY(pdfText(m_printer->lastDocument()).contains("Rue Karim"));
        m_printer->finish(Outcome::Printed);
        QVERIFY(QuestionSeam::asked().isEmpty());
        QVERIFY(screen->cart().isEmpty());
    }

    // A clothing shop's T-shirt in M and in L is two lines of the F4 ticket, each with its own
    // quantity, and each keeps its own write key while it stays as it is.
    void sizesAreClientSaleLinesOfTheirOwn()
    {
        // Builds a T-shirt line of the given size and quantity, both under the same barcode "T".
        const auto tshirt = [](const QString& size, const QString& qt) {
            ServerRow line;
            for (const auto& [key, value] :
                 QList<std::pair<QString, QString>>{{"codebar", "T"},
                                                    {"nomproduit", "T-shirt"},
                                                    {"prixt", "1500"},
                                                    {"taille", size},
                                                    {"qt", qt}})
                line.insert(key, value);
            return line;
        };
        QList<ServerRow> cart{tshirt("M", "1"), tshirt("L", "3")};
        QList<ServerRow> ticket;
        // M and L stay two ticket lines although they share a barcode.
        clientsale::keepTicketLines(ticket, cart);
        QCOMPARE(ticket.size(), 2);
        cart[1].insert("qt", "4");
        // Raising L to 4 and keeping the lines again updates L in place. The ticket still has two
        // lines, M with 1 and L with 4.
        clientsale::keepTicketLines(ticket, cart);
        QCOMPARE(ticket.size(), 2);
        QCOMPARE(ticket.at(0).value(u"qt"), "1");
        QCOMPARE(ticket.at(1).value(u"qt"), "4");

        // Each size gets its own key, and asking again gives the same key. Forgetting L's key
        // leaves M's unchanged.
        sale::LineKeys keys;
        const QByteArray m = keys.keyFor(cart.at(0));
        const QByteArray l = keys.keyFor(cart.at(1));
        QVERIFY(m != l);
        QCOMPARE(keys.keyFor(cart.at(0)), m);
        QCOMPARE(keys.keyFor(cart.at(1)), l);
        keys.forget(cart.at(1));
        QCOMPARE(keys.keyFor(cart.at(0)), m);
    }

    // F4's ticket lines are the cart's own: a quantity raised by "+" after an earlier F4
    // shows in the next preview.
    void f4AfterPlusListsTheNewQuantity()
    {
        auto screen = counterWithCart();
        // Opens F4, retypes Karim's phone, and returns the ticket widget of the preview, or
        // nullptr when a dialog is missing.
        const auto f4 = [&]() -> code* {
            screen->command(CounterCommand::ClientSale);
            auto* phone = screen->findChild<QLineEdit*>("clientPhone");
            if (!phone)
                return nullptr;
            phone->clear();
            QTest::keyClicks(phone, "0661");
            auto* preview = screen->findChild<QDialog*>("preview");
            return preview ? preview->findChild<code*>() : nullptr;
        };
        code* ticket = f4();
        QVERIFY(ticket);
        // A, scanned three times, is the first ticket line.
        QCOMPARE(ticket->lignes.first().value(u"qt"), "3");
        ticket->window()->close();
        QTRY_VERIFY(!screen->findChild<QDialog*>("preview"));

        // plus(0) raises A to 4, so the next ticket totals 4 × 250 + 100 = 1100.
        screen->plus(0);
        ticket = f4();
        QVERIFY(ticket);
        QCOMPARE(ticket->lignes.size(), 2);
        QCOMPARE(ticket->lignes.first().value(u"qt"), "4");
        QCOMPARE(ticket->total, 1100.0);
        ticket->window()->close();
    }

    // F4 waits while a sale's lines are being recorded: they stay in the cart until then.
    void f4WaitsForTheRecording()
    {
        auto screen = counterWithCart();
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        // RecordAndClear starts recording the cart and leaves the screen busy.
        screen->command(CounterCommand::RecordAndClear);
        QVERIFY(screen->busy());
        // F4 is ignored while busy: no phone dialog opens.
        QTest::keyClick(screen->scanField(), Qt::Key_F4);
        QVERIFY(!screen->findChild<QLineEdit*>("clientPhone"));
        QVERIFY(finished.wait(3000));
        // Once the recording has finished, no client purchase post was sent for the lines it took.
        QVERIFY(m_peer.requestsTo("/torvane/addventeclient.php").isEmpty());
    }
};

QTEST_MAIN(TestClientSale)
#include "tst_clientsale.moc"
