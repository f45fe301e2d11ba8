/*
 * Drives the purchase entry screen add through its widgets against a RecordingPeer on a local
 * port. init gives each test a new preference file, a fixed clock and a standard set of script
 * answers: catalogue, lots, sale lines, largest lot number, the purchase list, and "ok" for every
 * write. The screen's lookups and computed prices therefore come out the same on every run. Tests
 * fill fields by typing, press "ajouter", confirm a label count, press the label dialog's button
 * and wait for roadEnded, then read the recorded posts in order and by form key. cleanup lets late
 * requests land, clears them, and restores the timeouts and clock.
 */
#include "documents/labelsheet.h"
#include "platform/pagepreview.h"
#include "platform/questionseam.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "stock/add.h"
#include "stock/purchaserules.h"
#include "stock/stockwidgets.h"
#include "stockfixtures.h"
#include "suggestionpick.h"
#include "testenv.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <ctime>

using namespace shop;
using namespace shop::testing;

namespace {

// What a price or quantity field says of a point or a comma.
const QString kWholeNumber =
    QStringLiteral("Un nombre entier, sans point ni virgule (pas de centimes).");

// The document collection each save copies its lot to; init answers posts here so that the copy
// succeeds.
const QByteArray kStockDocs = "/v1/projects/shop-test/databases/(default)/documents/stock";

} // namespace

class TestAdd : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the preference files so each test starts from an empty store in the shared temporary
    // directory.
    int m_n = 0;
    RecordingPeer m_peer;

    // Waits for loaded() before returning; on a timeout it only warns, so a test that needs the
    // data fails later on its own checks.
    std::unique_ptr<add> openScreen()
    {
        auto screen = std::make_unique<add>();
        screen->resize(1200, 800);
        screen->show();
        if (!QTest::qWaitFor([&] { return screen->loaded(); }))
            qWarning("the purchase entry did not load");
        return screen;
    }

    static void type(QLineEdit* field, const QString& text)
    {
        // Cleared, then typed key by key, so the screen's per-keystroke handling, such as barcode
        // lookup and input filtering, runs as it would for a user.
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Fills the form, presses "ajouter", asks for one label and waits for the label dialog.
    static bool openLabels(add& screen, const QString& codebar, const QString& qt,
                           const QString& prixg, const QString& prixt)
    {
        // An empty barcode keeps whatever the field already holds, as after the made-up barcode
        // card; a name is typed only if the lookup left none.
        if (!codebar.isEmpty())
            type(screen.codebarField(), codebar);
        if (screen.nomField()->text().isEmpty())
            type(screen.nomField(), "Lait");
        type(screen.qtField(), qt);
        type(screen.prixgField(), prixg);
        type(screen.prixtField(), prixt);
        type(screen.prixt2Field(), prixt);
        QTest::mouseClick(screen.ajouterButton(), Qt::LeftButton);
        // Returns false when validation kept the count prompt from opening; otherwise one label is
        // asked for and confirmed.
        if (!screen.quantityDialog())
            return false;
        auto* prompt = static_cast<FormPrompt*>(screen.quantityDialog());
        prompt->field()->setText("1");
        QTest::mouseClick(prompt->button(), Qt::LeftButton);
        return screen.labelDialog() != nullptr;
    }

    bool save(add& screen)
    {
        QSignalSpy ended(&screen, &add::roadEnded);
        QTest::mouseClick(screen.labelAjouter(), Qt::LeftButton);
        // Waits up to 5 s; the signal's first argument is true only when the whole sequence of
        // posts succeeded.
        return ended.wait(5000) && ended.first().first().toBool();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        // The cloud copy goes to this project on the peer, which matches the path in kStockDocs.
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
    }

    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        // A new file for each test, so preferences one test sets, such as the search type or shop
        // type, do not carry into the next.
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("telephone", "0550123456");
        PreferenceStore::instance().setText("boutique", "Amal");
        PreferenceStore::instance().setText("motdepass", "yes");
        // A fixed clock keeps the posted "time" field the same on every run.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 30)));
        pointServerAt(m_peer.baseUrl());
        // "A": stock 50 on its active lot, bought before at 100 and 120; 45 sold on the active
        // lot, plus an old lot's line and a return that do not count.
        m_peer.serveRead("vessale.php", Fixture{200, rowsJson({lotRow("2", "A", "120", "50"),
                                                               lotRow("3", "Q", "99.5", "5")})});
        m_peer.serveRead("vented.php", Fixture{200, rowsJson({lotRow("1", "A", "100", "0", "false"),
                                                              lotRow("2", "A", "120", "50")})});
        m_peer.serveRead("venteh.php",
                         Fixture{200, rowsJson({saleRow("A", "45"), saleRow("A", "9", "false"),
                                                saleRow("A", "2", "treu", "150")})});
        // The largest lot number is 11, so the next lot id is 12. That is the id
        // newProductIsOnePost posts and the number the made-up barcode card uses.
        m_peer.serveRead("lastelment.php", Fixture{200, R"j([{"MAX(idd)": 11}])j"});
        m_peer.serveRead("get_add.php", Fixture{200, rowsJson({lotRow("2", "A", "120", "50")})});
        // Every write script answers 200 "ok"; tests that need a failure queue one with serveNext.
        for (const char* script :
             {"addclass.php", "modetat.php", "modvente.php", "suppro.php", "modeprod.php"})
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
        m_peer.serve(
            "POST", kStockDocs,
            Fixture{
                200,
                R"({"name": "projects/shop-test/databases/(default)/documents/stock/x", "fields": {}})"});
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        // Lets requests still in flight from the test reach the peer before they are cleared.
        QTest::qWait(50);
        m_peer.clearRequests();
        // Restores the timeouts that aSaveBeforeTheListsIsRefused lowers.
        LocalServer::setTransferTimeouts(30s, 5s);
        Clock::reset();
    }

    void lookupFillsTheForm()
    {
        auto screen = openScreen();
        // Typed before the lookup, so the check that follows shows the lookup leaves this field
        // alone.
        type(screen->prixt2Field(), "7");
        type(screen->codebarField(), "A");
        QCOMPARE(screen->nomField()->text(), "Lait A");
        QCOMPARE(screen->prixgField()->text(), "120");
        QCOMPARE(screen->prixtField()->text(), "150");
        QCOMPARE(screen->prixt2Field()->text(), "7"); // never touched
        QCOMPARE(screen->codebarCopy()->text(), "A");
        QVERIFY(!screen->newProduct());
        // The 50 in stock on lot 2, less the 45 sold on it, leaves 5.
        QCOMPARE(screen->looked().remaining(), 5);
        // The prixg of the two lots of "A" in vented.php, in the order they are listed.
        QCOMPARE(screen->looked().lesMemeProduit, (QStringList{"100", "120"}));
        // One more character: the form keeps its fields and the flag stays off.
        QTest::keyClicks(screen->codebarField(), "x");
        QCOMPARE(screen->nomField()->text(), "Lait A");
        QVERIFY(!screen->newProduct());
        // A reload of the lists leaves what the user changed since.
        type(screen->codebarField(), "A");
        type(screen->prixtField(), "999");
        QTest::mouseClick(screen->madeUpCard(), Qt::LeftButton); // reloads the catalogue
        QTRY_COMPARE(screen->codebarField()->text(), purchase::madeUpBarcode(12).value());
        QCOMPARE(screen->prixtField()->text(), "999");
    }

    // A product and a supplier picked in their drop-downs, each after the field once lost the
    // focus: the product fills the form as its scan would, the supplier goes into the lot.
    void picksFromTheDropDownsFillTheForm()
    {
        // Makes the catalogue search match by product name, so "lait q" finds "Lait Q".
        PreferenceStore::instance().setText("type_de_recherche", "nom");
        auto screen = openScreen();
        // Index 0 picks the first suggestion; "Q" carries the non-whole price 99.5, and the form
        // takes it as stored.
        QVERIFY(testing::pickSuggestion(screen->catalogueSearch(), "lait q", 0));
        QCOMPARE(screen->codebarField()->text(), "Q");
        QCOMPARE(screen->nomField()->text(), "Lait Q");
        QCOMPARE(screen->prixgField()->text(), "99.5");
        QVERIFY(!screen->newProduct());
        QVERIFY(testing::pickSuggestion(screen->supplierSearch(), "atl", 0));
        QCOMPARE(screen->fournisseurField()->text(), "Atlas");
    }

    void aScanBeforeTheListsIsLookedUpAgain()
    {
        // The screen is neither shown nor waited for, so the barcode is typed before any list
        // arrives and is first treated as new.
        auto screen = std::make_unique<add>();
        QTest::keyClicks(screen->codebarField(), "A"); // nothing has arrived yet
        QVERIFY(screen->newProduct());
        // Once the lists come in, the barcode already typed is looked up again and the form is
        // filled.
        QVERIFY(QTest::qWaitFor([&] { return screen->loaded(); }));
        QCOMPARE(screen->nomField()->text(), "Lait A");
        QVERIFY(!screen->newProduct());
    }

    void newProductIsOnePost()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "N1", "12", "150", "200"));
        m_peer.clearRequests();
        QVERIFY(save(*screen));
        // N1 is not in the catalogue, so the modetat.php and modvente.php steps that a restock
        // posts are skipped.
        QCOMPARE(postedScripts(m_peer.requests()), QStringList{"addclass.php"});
        const RecordedRequest post = postsTo(m_peer.requests(), "addclass.php").first();
        // Compared as a list, which checks both the set of keys and their order.
        QCOMPARE(formKeys(post),
                 (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar", "stock",
                              "time", "exp", "prixt2", "fornuseur", "numfornuseur", "prixg2",
                              "qtac", "priixbini2"}));
        QCOMPARE(formValue(post, "id"), "12");
        QCOMPARE(formValue(post, "prixg2"), "150");
        // 50 is the sale price 200 less the purchase price 150; for a new product, prixg2 equals
        // prixg.
        QCOMPARE(formValue(post, "priixbini"), "50");
        QCOMPARE(formValue(post, "priixbini2"), "50.0");
        QCOMPARE(formValue(post, "stock"), "12");
        // The fixed clock's day, in the format the script receives.
        QCOMPARE(formValue(post, "time"), "Mon, Dec 14, 2026");
        QVERIFY(!post.header("Idempotency-Key").isEmpty());
        // 12 units at 150 give 1800.0 on the invoice.
        QCOMPARE(screen->facture(), QList<double>{1800.0});
        QVERIFY(screen->codebarField()->text().isEmpty());
        QVERIFY(screen->nomField()->text().isEmpty());
        QTRY_VERIFY(!screen->labelDialog());
        // The cloud copy went to `stock`.
        bool copied = false;
        for (const RecordedRequest& r : m_peer.requests()) {
            if (r.target == kStockDocs) {
                const QJsonDocument doc = QJsonDocument::fromJson(r.body);
                QCOMPARE(doc["fields"]["qt"]["stringValue"].toString(), "12");
                QCOMPARE(doc["fields"]["etat"]["stringValue"].toString(), "true");
                copied = true;
            }
        }
        QVERIFY(copied);
        // figure(2) is the invoice total and figure(3) its count of lots, as
        // autreFactureEmptiesTheInvoice also shows.
        QTRY_COMPARE(screen->figure(2)->figure(), "1800.00 DA");
        QCOMPARE(screen->figure(3)->figure(), "1");
    }

    void restockPostsInSequence()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "A", "20", "140", "180"));
        m_peer.clearRequests();
        QVERIFY(save(*screen));
        QCOMPARE(postedScripts(m_peer.requests()),
                 (QStringList{"modetat.php", "modvente.php", "addclass.php"}));
        const QList<RecordedRequest> posts = m_peer.requests();
        const RecordedRequest modetat = postsTo(posts, "modetat.php").first();
        // The active lot of "A" is switched off, by barcode, before the new lot is written.
        QCOMPARE(modetat.form, (QList<QPair<QString, QString>>{{"id", "A"}, {"etat", "false"}}));
        const RecordedRequest addclass = postsTo(posts, "addclass.php").first();
        QCOMPARE(formValue(addclass, "prixg2"), "120.0"); // (100 + 120 + 140) / 3
        // 40 is the sale price 180 less the purchase price 140, and 60.0 is 180 less the averaged
        // 120.0.
        QCOMPARE(formValue(addclass, "priixbini"), "40");
        QCOMPARE(formValue(addclass, "priixbini2"), "60.0");
        QCOMPARE(formValue(addclass, "stock"), "25"); // 50 - 45 carried + 20
        QCOMPARE(formValue(addclass, "qtac"), "20");
        // After the save the form is emptied, so the screen reports a new product again.
        QVERIFY(screen->newProduct());
    }

    void aFailedPostStopsTheRoadAndARetryCompletes()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "A", "20", "140", "180"));
        m_peer.clearRequests();
        // Only the next post to modvente.php fails; later posts get the standard answer.
        m_peer.serveNext("POST", "/torvane/modvente.php", Fixture{500, "down"});
        QSignalSpy ended(screen.get(), &add::roadEnded);
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(postedScripts(m_peer.requests()), (QStringList{"modetat.php", "modvente.php"}));
        // The label dialog stays open and shows a message, so the user can press again.
        QVERIFY(!screen->labelMessage().isEmpty());
        QVERIFY(screen->labelDialog());
        QCOMPARE(screen->nomField()->text(), "Lait A"); // the form keeps the purchase
        QVERIFY(screen->facture().isEmpty());
        // The retry must carry the same key, so the server can tell a repeated modvente.php from a
        // new one.
        const QByteArray firstKey =
            postsTo(m_peer.requests(), "modvente.php").first().header("Idempotency-Key");

        QVERIFY(save(*screen));
        const QList<RecordedRequest> again = postsTo(m_peer.requests(), "modvente.php");
        QCOMPARE(again.size(), 2);
        QCOMPARE(again.last().header("Idempotency-Key"), firstKey);
        QCOMPARE(postedScripts(m_peer.requests()).last(), "addclass.php");
        QCOMPARE(formValue(postsTo(m_peer.requests(), "addclass.php").first(), "prixg2"), "120.0");
    }

    void aDoublePressMakesOneLot()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "N2", "3", "10", "20"));
        m_peer.clearRequests();
        QSignalSpy ended(screen.get(), &add::roadEnded);
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        // A second press while the first save is running must not start another save; a single
        // addclass.php post proves it.
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        QVERIFY(ended.wait(5000));
        // Gives a second sequence, had one started, time to reach the peer.
        QTest::qWait(200);
        QCOMPARE(postsTo(m_peer.requests(), "addclass.php").size(), 1);
    }

    void aSaveBeforeTheListsIsRefused()
    {
        using namespace std::chrono_literals;
        // A short transfer timeout makes the stuck venteh.php read give up within this test.
        LocalServer::setTransferTimeouts(1500ms, 5s);
        // Without sale lines the screen never reports loaded, while the lot number still arrives;
        // the wait below keys on that lot number.
        m_peer.serveRead("venteh.php", Fixture{200, {}, {}, {}, true}); // never answers
        auto screen = std::make_unique<add>();
        screen->show();
        QVERIFY(QTest::qWaitFor([&] { return screen->nextId().has_value(); }));
        QVERIFY(openLabels(*screen, "N3", "3", "10", "20"));
        m_peer.clearRequests();
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(postedScripts(m_peer.requests()).isEmpty());
        QVERIFY(!screen->labelMessage().isEmpty());
        // The save is refused before any post, so none is left running.
        QVERIFY(!screen->saving());
        QTest::qWait(1500); // the stuck read gives up before the next test
    }

    // A price or quantity typed with a point or a comma (cents, thousands) is never taken as
    // its digits alone ("9999999.99" would be 999999999): the field keeps what was typed, says
    // why at once, and "ajouter" refuses it.
    void aNumberWithAPointOrCommaIsRefusedVisibly_data()
    {
        // field is an objectName, found with findChild in the test.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("purchase price, cents") << "prixg"
                                               << "9999999.99";
        QTest::newRow("purchase price, comma") << "prixg"
                                               << "1500,50";
        QTest::newRow("sale price, trailing point") << "prixt"
                                                    << "1500.";
        QTest::newRow("reduced price, thousands") << "prixt2"
                                                  << "1.500";
        QTest::newRow("quantity") << "qt"
                                  << "2,5";
    }

    void aNumberWithAPointOrCommaIsRefusedVisibly()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        auto screen = openScreen();
        type(screen->codebarField(), "N9");
        type(screen->nomField(), "Lait");
        for (QLineEdit* each :
             {screen->qtField(), screen->prixgField(), screen->prixtField(), screen->prixt2Field()})
            type(each, "100");
        auto* edit = screen->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        type(edit, typed);
        // The typed text stays exactly as typed; the point or comma is not stripped.
        QCOMPARE(edit->text(), typed);
        // The message appears as soon as the text is typed, before any press.
        QCOMPARE(screen->fieldMessage(edit), kWholeNumber);
        QTest::mouseClick(screen->ajouterButton(), Qt::LeftButton);
        // No count prompt means "ajouter" refused the form.
        QVERIFY(!screen->quantityDialog());
        QCOMPARE(screen->fieldMessage(edit), kWholeNumber);
        // Typed whole again, the field takes it and says nothing more.
        type(edit, "150");
        QCOMPARE(screen->fieldMessage(edit), "");
    }

    void badInputIsRefused()
    {
        auto screen = openScreen();
        QTest::mouseClick(screen->ajouterButton(), Qt::LeftButton);
        // An empty form puts "Text is empty" on the required fields, the barcode and the sale
        // price among them.
        QCOMPARE(screen->fieldMessage(screen->codebarField()), "Text is empty");
        QCOMPARE(screen->fieldMessage(screen->prixtField()), "Text is empty");
        QVERIFY(!screen->quantityDialog());
        // A stored price that is not whole comes in with the lookup and is refused.
        type(screen->codebarField(), "Q");
        // Looking up "Q" fills 99.5 from the catalogue, and the whole-number rule then refuses it
        // on "ajouter".
        QCOMPARE(screen->prixgField()->text(), "99.5");
        type(screen->qtField(), "3");
        type(screen->prixt2Field(), "150");
        QTest::mouseClick(screen->ajouterButton(), Qt::LeftButton);
        QCOMPARE(screen->fieldMessage(screen->prixgField()), kWholeNumber);
        // The barcode, now filled, loses its earlier message.
        QCOMPARE(screen->fieldMessage(screen->codebarField()), "");
        QVERIFY(!screen->quantityDialog());
        // Digits only: letters typed or pasted into a price do not get in.
        type(screen->prixtField(), "1a2");
        // Non-digits are dropped as they are typed, so "1a2" becomes "12".
        QCOMPARE(screen->prixtField()->text(), "12");
    }

    // A refused sale price below the purchase price: the form stays where it was (the next
    // click lands on the field it was aimed at), and the message says what is wrong, not that
    // the filled field is empty.
    void aRefusedPriceMovesNothingAndSaysWhy()
    {
        auto screen = openScreen();
        type(screen->codebarField(), "N9");
        type(screen->nomField(), "Lait");
        type(screen->qtField(), "3");
        type(screen->prixgField(), "500");
        type(screen->prixtField(), "400");
        // A sale price of 400, below the purchase price of 500, is refused; the reduced price of
        // 600 passes.
        type(screen->prixt2Field(), "600");
        // Lets the layout settle before positions are measured.
        QCoreApplication::processEvents();
        QList<int> before;
        for (QLineEdit* each :
             {screen->qtField(), screen->prixgField(), screen->prixtField(), screen->prixt2Field()})
            before << each->mapTo(screen.get(), QPoint(0, 0)).y();
        QTest::mouseClick(screen->ajouterButton(), Qt::LeftButton);
        QVERIFY(!screen->quantityDialog());
        QVERIFY(!screen->fieldMessage(screen->prixtField()).isEmpty());
        // The message must name the price problem, not the empty-field one.
        QVERIFY(screen->fieldMessage(screen->prixtField()) != u"Text is empty");
        QCOMPARE(screen->fieldMessage(screen->prixt2Field()), QString());
        // Gives any delayed layout change time to take effect before measuring again.
        QTest::qWait(20);
        QList<int> after;
        for (QLineEdit* each :
             {screen->qtField(), screen->prixgField(), screen->prixtField(), screen->prixt2Field()})
            after << each->mapTo(screen.get(), QPoint(0, 0)).y();
        QCOMPARE(after, before);
    }

    void theListFollowsTheServerAndKeepsItsRowsWhenItIsDown()
    {
        auto screen = openScreen();
        // get_add.php lists a single lot, lot 2 of "A".
        QTRY_COMPARE(screen->listRows().size(), 1);
        // 1200.00 matches that lot's prixg of 120 times its qtac of 10; figure(1) counts the lots
        // listed.
        QCOMPARE(screen->figure(0)->figure(), "1200.00 DA");
        QCOMPARE(screen->figure(1)->figure(), "1");
        // One read at a time, a second apart.
        m_peer.clearRequests();
        QTest::qWait(2500);
        qsizetype reads = 0;
        for (const RecordedRequest& r : m_peer.requests())
            reads += r.target == "/torvane/get_add.php";
        // With one read a second, each waiting for the last, 2.5 s allows two or three reads, and
        // at least one must happen.
        QVERIFY2(reads >= 1 && reads <= 3, qPrintable(QString::number(reads)));
        // A lot added elsewhere shows up.
        m_peer.serveRead("get_add.php", Fixture{200, rowsJson({lotRow("2", "A", "120", "50"),
                                                               lotRow("4", "B", "10", "5")})});
        QTRY_COMPARE_WITH_TIMEOUT(screen->listRows().size(), 2, 3000);
        // 1300.00 adds the new lot's prixg of 10 times its qtac of 10 to the first lot's 1200.
        QCOMPARE(screen->figure(0)->figure(), "1300.00 DA");
        // Server down: the list, the figures and the form keep what they hold.
        type(screen->codebarField(), "A");
        // Nothing listens at this address, so the next read fails.
        pointServerAt(unusedBaseUrl());
        QSignalSpy read(screen.get(), &add::listRead);
        // The wait succeeds only if listRead is emitted for the failed read, which the checks
        // below depend on.
        QVERIFY(read.wait(3000));
        QCOMPARE(screen->listRows().size(), 2);
        QCOMPARE(screen->figure(0)->figure(), "1300.00 DA");
        QCOMPARE(screen->nomField()->text(), "Lait A");
    }

    void deletingAnActiveLotHandsOverFirst()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "N4", "10", "120", "150"));
        QVERIFY(save(*screen));
        // 10 units at 120.
        QCOMPARE(screen->facture(), QList<double>{1200.0});
        QTRY_COMPARE(screen->listRows().size(), 1);
        m_peer.clearRequests();
        // A failed delete keeps the invoice amount.
        m_peer.serveNext("POST", "/torvane/suppro.php", Fixture{500, "down"});
        screen->deleteListRow(0);
        QTRY_COMPARE(postsTo(m_peer.requests(), "suppro.php").size(), 1);
        QTest::qWait(100);
        // After the failed delete, the invoice still holds its 1200.0.
        QCOMPARE(screen->facture(), QList<double>{1200.0});
        m_peer.clearRequests();
        screen->deleteListRow(0);
        QTRY_COMPARE(postsTo(m_peer.requests(), "suppro.php").size(), 1);
        // The listed row is lot 2 of "A", which is active. vented.php lists lot 1 of "A" as
        // inactive, so modeprod.php hands over to id 1 before suppro.php deletes nom 2.
        QCOMPARE(postedScripts(m_peer.requests()), (QStringList{"modeprod.php", "suppro.php"}));
        QCOMPARE(formValue(postsTo(m_peer.requests(), "modeprod.php").first(), "id"), "1");
        QCOMPARE(formValue(postsTo(m_peer.requests(), "suppro.php").first(), "nom"), "2");
        // After a delete that succeeds, the invoice empties.
        QTRY_VERIFY(screen->facture().isEmpty());
    }

    void aTakenMadeUpBarcodeMovesOn()
    {
        // B(12) is already a product's barcode: the card writes B(13) after the notice.
        const QString taken = purchase::madeUpBarcode(12).value();
        // The catalogue's only product carries madeUpBarcode(12), the barcode the card would write
        // for next id 12.
        m_peer.serveRead("vessale.php", Fixture{200, rowsJson({lotRow("2", taken, "120")})});
        auto screen = openScreen();
        // Index 0 closes the notice that the barcode already exists.
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(screen->madeUpCard(), Qt::LeftButton);
        QTRY_COMPARE(screen->codebarField()->text(), purchase::madeUpBarcode(13).value());
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().text, "le code bar exist deja ");
    }

    void supplierAndExpiryGoIntoTheLot()
    {
        // The test sets this shop type and then checks that the form has an expiry field.
        PreferenceStore::instance().setText("typedeboutique", "Cosmitique");
        auto screen = openScreen();
        QTest::mouseClick(screen->fournisseurButton(), Qt::LeftButton);
        // The supplier prompt takes a name in field 0 and a number in field 1; both end up in the
        // lot's post.
        auto* supplier = screen->findChild<FormPrompt*>("supplierDialog");
        QVERIFY(supplier);
        supplier->field(0)->setText("Atlas");
        supplier->field(1)->setText("0661");
        QTest::mouseClick(supplier->button(), Qt::LeftButton);
        QCOMPARE(screen->fournisseurField()->text(), "Atlas");

        QVERIFY(screen->expField());
        QTest::mouseClick(screen->findChild<QWidget*>("calendar"), Qt::LeftButton);
        auto* picker = screen->findChild<DayPicker*>("dayPicker");
        QVERIFY(picker);
        // Emitted directly, as a click on that day would emit it.
        emit picker->calendar()->clicked(QDate(2025, 3, 5));
        QCOMPARE(screen->expField()->text(), "2025-03-05");
        // Picking a day closes the picker.
        QTRY_VERIFY(!picker->isVisible());

        QVERIFY(openLabels(*screen, "N7", "2", "10", "20"));
        m_peer.clearRequests();
        QVERIFY(save(*screen));
        const RecordedRequest post = postsTo(m_peer.requests(), "addclass.php").first();
        QCOMPARE(formValue(post, "fornuseur"), "Atlas");
        QCOMPARE(formValue(post, "numfornuseur"), "0661");
        QCOMPARE(formValue(post, "exp"), "2025-03-05");
        // The supplier stays for the next lot of the invoice; the new product's expiry goes.
        QCOMPARE(screen->fournisseurField()->text(), "Atlas");
        QVERIFY(screen->expField()->text().isEmpty());
    }

    // The card's barcode after a lookup that found "A": a new product, nothing of "A" in it.
    void aMadeUpBarcodeAfterAFoundLookupIsANewProduct()
    {
        auto screen = openScreen();
        type(screen->codebarField(), "A");
        QVERIFY(!screen->newProduct());
        QTest::mouseClick(screen->madeUpCard(), Qt::LeftButton);
        const QString made = purchase::madeUpBarcode(12).value();
        QTRY_COMPARE(screen->codebarField()->text(), made);
        // The card's barcode clears the found state, so the save posts a new product.
        QVERIFY(screen->newProduct());
        type(screen->nomField(), "Savon");
        // An empty barcode keeps the card's barcode in the field; the name Savon is already filled
        // in.
        QVERIFY(openLabels(*screen, QString(), "6", "30", "40"));
        m_peer.clearRequests();
        QVERIFY(save(*screen));
        QCOMPARE(postedScripts(m_peer.requests()), QStringList{"addclass.php"});
        const RecordedRequest post = postsTo(m_peer.requests(), "addclass.php").first();
        QCOMPARE(formValue(post, "codebar"), made);
        // Stock is the quantity 6 alone and prixg2 the purchase price 30 alone, with nothing taken
        // from "A"; 10.0 is 40 less 30.
        QCOMPARE(formValue(post, "stock"), "6");
        QCOMPARE(formValue(post, "prixg2"), "30");
        QCOMPARE(formValue(post, "priixbini2"), "10.0");
    }

    void aListMenuActsOnTheLotItWasOpenedOn_data()
    {
        QTest::addColumn<QString>("entry");
        // The texts carry leading spaces and are matched exactly against the menu's actions.
        QTest::newRow("delete") << "     Supprimer";
        QTest::newRow("label") << "   Code bar";
    }
    // The menu is opened on lot 21; the list is read again (22 now first) before the entry.
    void aListMenuActsOnTheLotItWasOpenedOn()
    {
        QFETCH(QString, entry);
        m_peer.serveRead("get_add.php", Fixture{200, rowsJson({lotRow("21", "C21", "10"),
                                                               lotRow("22", "C22", "10")})});
        auto screen = openScreen();
        QTRY_COMPARE(screen->listRows().size(), 2);
        // Waits for both rows to have their menu buttons before taking the first, which belongs to
        // lot 21.
        QTRY_COMPARE(screen->purchaseList()->findChildren<QToolButton*>("rowMenu").size(), 2);
        QToolButton* first = screen->purchaseList()->findChildren<QToolButton*>("rowMenu").first();
        QTest::mouseClick(first, Qt::LeftButton);
        auto* menu = screen->findChild<QMenu*>("listMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The reordered list puts lot 22 first while the menu is still open.
        m_peer.serveRead("get_add.php", Fixture{200, rowsJson({lotRow("22", "C22", "10"),
                                                               lotRow("21", "C21", "10")})});
        // Waits up to 3 s for the new order, so the entry is chosen after the list has changed
        // under the menu.
        QTRY_COMPARE_WITH_TIMEOUT(screen->listRows().first().value(u"idd"), "22", 3000);
        QAction* action = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == entry)
                action = a;
        }
        QVERIFY(action);
        m_peer.clearRequests();
        // Index 0 is queued as the answer to any question the chosen entry asks.
        QuestionSeam::setNextAnswer(0);
        // Clicks the centre of the entry's rectangle inside the menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        if (entry.contains("Supprimer")) {
            QTRY_COMPARE(postsTo(m_peer.requests(), "suppro.php").size(), 1);
            // The delete goes to lot 21, the row the menu was opened on, not to lot 22, which is
            // now first.
            QCOMPARE(formValue(postsTo(m_peer.requests(), "suppro.php").first(), "nom"), "21");
        } else {
            auto* dialog = screen->findChild<QDialog*>("labelDialog");
            QVERIFY(dialog);
            auto* sheet = dialog->findChild<labelsheet::MyApp*>();
            QVERIFY(sheet);
            // The label dialog shows lot 21's barcode, C21.
            QCOMPARE(sheet->codebar, "C21");
        }
    }

    // A server without any lot answers null for the largest lot number: the first lot is 1.
    void theFirstPurchaseOfAShopSaves()
    {
        // Every list is empty, as for a shop with no products, lots or sales yet.
        for (const char* script : {"vessale.php", "vented.php", "venteh.php", "get_add.php"})
            m_peer.serveRead(QString::fromLatin1(script), Fixture{200, "[]"});
        m_peer.serveRead("lastelment.php", Fixture{200, R"j([{"MAX(idd)": null}])j"});
        auto screen = openScreen();
        QVERIFY(screen->loaded());
        // A null largest lot number gives 1 as the next id.
        QCOMPARE(screen->nextId(), std::optional<qint64>(1));
        QTest::mouseClick(screen->madeUpCard(), Qt::LeftButton);
        QTRY_COMPARE(screen->codebarField()->text(), purchase::madeUpBarcode(1).value());
        QVERIFY(openLabels(*screen, QString(), "4", "10", "20"));
        m_peer.clearRequests();
        QVERIFY(save(*screen));
        QCOMPARE(formValue(postsTo(m_peer.requests(), "addclass.php").first(), "id"), "1");
    }

    void aFailedReloadIsReadAgainByTheNextPress_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("sale lines") << "venteh.php";
        QTest::newRow("lots") << "vented.php";
        QTest::newRow("catalogue") << "vessale.php";
        QTest::newRow("largest lot number") << "lastelment.php";
    }
    // The reload after a save fails: the next save reads it again, and the next lot never
    // gets the id of the one just saved.
    void aFailedReloadIsReadAgainByTheNextPress()
    {
        QFETCH(QString, script);
        const QByteArray target = "/torvane/" + script.toLatin1();
        // Both lambdas read the peer's requests when called, so each call sees what has arrived
        // since the last clear.
        const auto posts = [this] { return postsTo(m_peer.requests(), "addclass.php"); };
        const auto asked = [this, target] {
            for (const RecordedRequest& r : m_peer.requests()) {
                if (r.target == target)
                    return true;
            }
            return false;
        };
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "N7", "3", "10", "20"));
        // The largest lot number is 12 after this save, so the next lot must be 13.
        m_peer.serveRead("lastelment.php", Fixture{200, R"j([{"MAX(idd)": 12}])j"});
        m_peer.clearRequests();
        // Only the first GET to this script after the save fails.
        m_peer.serveNext("GET", target, Fixture{500, "down"});
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        QTRY_COMPARE(posts().size(), 1);
        QTRY_VERIFY(asked());
        // Without the catalogue the label dialog stays open: the user closes it.
        if (script == "vessale.php")
            QTest::keyClick(screen->labelDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!screen->labelDialog());
        m_peer.clearRequests();

        QVERIFY(openLabels(*screen, "N8", "2", "10", "20"));
        QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        // Either the screen asks the user to wait while it reads the failed list again, or it
        // posts at once; both outcomes are accepted.
        QTRY_VERIFY(!screen->labelMessage().isEmpty() || !posts().isEmpty());
        if (posts().isEmpty()) {
            // Told to wait while the list is read again; the next press saves.
            QTRY_VERIFY(screen->loaded());
            QTest::mouseClick(screen->labelAjouter(), Qt::LeftButton);
        }
        QTRY_COMPARE(posts().size(), 1);
        // The first lot was saved as 12, so 13 shows the next id came from the largest lot number
        // read after that save.
        QCOMPARE(formValue(posts().first(), "id"), "13");
        // The failed script was requested again during the second round.
        QVERIFY(asked()); // read again
    }

    // After a restock, a product already carrying the new next id's made-up barcode is told.
    void aRestockRechecksTheMadeUpBarcode()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "A", "20", "140", "180"));
        // With the largest lot number at 12 after the save, the next id is 13, and a catalogue
        // product already carries its made-up barcode.
        const QString taken = purchase::madeUpBarcode(13).value();
        m_peer.serveRead("vessale.php", Fixture{200, rowsJson({lotRow("12", "A", "140", "25"),
                                                               lotRow("9", taken, "10")})});
        m_peer.serveRead("lastelment.php", Fixture{200, R"j([{"MAX(idd)": 12}])j"});
        // Index 0 closes the notice.
        QuestionSeam::setNextAnswer(0);
        QVERIFY(save(*screen));
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().text, "le code bar exist deja ");
        QVERIFY(screen->codebarField()->text().isEmpty());
        // The barcode view moves on to the barcode for 14, while the text field stays empty.
        QCOMPARE(screen->findChild<BarcodeView*>()->text(), purchase::madeUpBarcode(14).value());
    }

    // A barcode scanned into the label count (digits, then Enter) is refused, not printed.
    void theLabelCountIsBounded()
    {
        auto screen = openScreen();
        type(screen->codebarField(), "N9");
        type(screen->nomField(), "Lait");
        for (QLineEdit* field :
             {screen->qtField(), screen->prixgField(), screen->prixtField(), screen->prixt2Field()})
            type(field, "10");
        QTest::mouseClick(screen->ajouterButton(), Qt::LeftButton);
        auto* prompt = static_cast<FormPrompt*>(screen->quantityDialog());
        QVERIFY(prompt);
        // A 13-digit barcode as a scanner sends it, followed by Enter.
        QTest::keyClicks(prompt->field(), "6130000000123");
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        // Above 1000, the prompt shows this message at index 0 and no label dialog opens.
        QCOMPARE(prompt->message(0), "1000 étiquettes au plus.");
        QVERIFY(!screen->labelDialog());
        // Digits beyond any number still say what is wrong, not that the field is empty.
        prompt->field()->clear();
        QTest::keyClicks(prompt->field(), "61300000001236130000");
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QCOMPARE(prompt->message(0), "1000 étiquettes au plus.");
        QVERIFY(!screen->labelDialog());
        prompt->field()->clear();
        // Exactly 1000 is allowed.
        QTest::keyClicks(prompt->field(), "1000");
        // The work is measured in processor time: a busy test machine stretches the wall clock.
        const std::clock_t start = std::clock();
        QElapsedTimer opened;
        opened.start();
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QVERIFY(screen->labelDialog());
        auto* sheet = screen->labelDialog()->findChild<labelsheet::MyApp*>();
        QVERIFY(sheet);
        // Waits for the preview to finish building and produce its PDF before processor time is
        // read.
        QTRY_VERIFY(!sheet->preview()->isBuilding() && !sheet->preview()->pdf().isEmpty());
        const double cpuMs = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
        qInfo("1000 labels shown: %.0f ms of processor time, %lld ms on the clock", cpuMs,
              qint64(opened.elapsed()));
        // 2000 ms of processor time is the limit for building 1000 labels; the wall clock is only
        // logged.
        QVERIFY2(cpuMs < 2000, qPrintable(QString::number(cpuMs)));
        // One page per label.
        QCOMPARE(sheet->preview()->pageCount(), 1000);
    }

    void autreFactureEmptiesTheInvoice()
    {
        auto screen = openScreen();
        QVERIFY(openLabels(*screen, "N5", "10", "100", "150"));
        QVERIFY(save(*screen));
        QVERIFY(openLabels(*screen, "N6", "5", "40", "50"));
        QVERIFY(save(*screen));
        // 10 at 100 plus 5 at 40 make 1200, over two lots.
        QCOMPARE(screen->figure(2)->figure(), "1200.00 DA");
        QCOMPARE(screen->figure(3)->figure(), "2");
        // A new invoice resets the total and the count; the purchase list's figure(1) is
        // untouched.
        QTest::mouseClick(screen->autreFactureButton(), Qt::LeftButton);
        QCOMPARE(screen->figure(2)->figure(), "0.00 DA");
        QCOMPARE(screen->figure(3)->figure(), "0");
        QCOMPARE(screen->figure(1)->figure(), "1"); // the purchase list is not touched
    }
};

QTEST_MAIN(TestAdd)
#include "tst_add.moc"
