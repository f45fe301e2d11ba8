#include "counter/creditdialog.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "counter/manualentry.h"
#include "counter/returns.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/countbadge.h"
#include "widgets/counterprompt.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;

Q_DECLARE_METATYPE(shop::CounterCommand)

namespace {

QStringList cartCodes(const QList<ServerRow>& cart)
{
    QStringList out;
    for (const ServerRow& line : cart)
        out << line.value(u"codebar") + ':' + line.value(u"qt");
    return out;
}

// A sold line as venteh.php answers it, with every value a return line copies.
QJsonObject sold(const QString& idd, const QString& codebar, const QString& qt,
                 const QString& retour)
{
    QJsonObject line = lot(codebar, "Stylo", "150");
    for (const auto& [key, value] : {std::pair{"idd", idd}, {"qt", qt}, {"retour", retour}})
        line[QString::fromLatin1(key)] = value;
    line["prixbene"] = "50";
    line["prixbene2"] = "0";
    line["verssement"] = "0";
    line["cridi"] = "0";
    line["numbon"] = "611226";
    line["taille"] = "null";
    return line;
}

} // namespace

class TestSecondCounter : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& r : m_peer.requests()) {
            if (r.target == "/torvane/advente.php")
                found << r;
        }
        return found;
    }

    std::unique_ptr<enter3> counter()
    {
        auto screen = std::make_unique<enter3>();
        QSignalSpy loaded(screen.get(), &enter3::catalogueLoaded);
        if (!loaded.wait(3000))
            qWarning("the second counter did not load");
        QTest::qWait(50); // the sale lines the catalogue's load asks for
        return screen;
    }

    // A counter with "A" (150 × 2) and "B" (100 × 1) in its cart.
    std::unique_ptr<enter3> counterWithCart()
    {
        auto screen = counter();
        screen->scanField()->setText("A");
        screen->scanField()->setText("B");
        screen->ajouterqt(0);
        m_peer.clearRequests();
        return screen;
    }

    // The last question dialog shown over `screen` (one not answered by the seam).
    static QDialogButtonBox* questionButtons(QWidget& screen)
    {
        const QList<QDialogButtonBox*> boxes = screen.findChildren<QDialogButtonBox*>();
        return boxes.isEmpty() ? nullptr : boxes.last();
    }

    // The texts of the notice shown over `screen` that leaves the keyboard alone, if any.
    static QString noticeText(QWidget& screen)
    {
        auto* notice = screen.findChild<QWidget*>("notice");
        if (!notice || !notice->isVisibleTo(&screen))
            return {};
        QStringList texts;
        for (const QLabel* label : notice->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(u' ');
    }

    void record(enter3& screen, CounterCommand command)
    {
        QSignalSpy finished(&screen, &enter3::recordingFinished);
        screen.command(command);
        QVERIFY(finished.wait(3000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
    }

    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText("langage", "Francer");
        store.setText("telephone", "0550123456");
        store.setText("user", "Amine");
        store.setList("choix", {"Recharge", "Photocopie"});
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 5, 30)));
        Connectivity::setForTests(Connectivity::Kind::None);
        pointServerAt(m_peer.baseUrl());
        QJsonObject pen = lot("A", "Stylo", "150");
        pen["prixg"] = "100";
        pen["id"] = "7";
        m_peer.serveRead(
            "vessale.php",
            Fixture{200, jsonArray({pen, lot("B", "Cahier", "100"), lot("12", "Douze", "12"),
                                    lot("123", "Cent vingt-trois", "123")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        m_peer.serveWrite("cridi.php", Fixture{200, "ok"});
        m_peer.clearRequests();
        QuestionSeam::clearAsked();
    }

    void cleanup() { Clock::reset(); }

    // Each character is tried: a barcode that begins a longer one goes in as soon as it is
    // typed, the field empties, and the rest starts a new text. Every change draws a new bon.
    void scanTriesEachCharacter()
    {
        auto screen = counter();
        screen->show();
        QList<qint64> seeds;
        connect(screen->scanField(), &QLineEdit::textChanged, screen.get(),
                [&] { seeds << screen->seed(); });
        QTest::keyClicks(screen->scanField(), "123");
        QCOMPARE(cartCodes(screen->cart()), QStringList({"12:1"}));
        QCOMPARE(screen->scanField()->text(), "3");
        QCOMPARE(screen->total(), 12.0);
        QCOMPARE(seeds.size(), 3);
        QVERIFY(!seeds.contains(0));
        QCOMPARE(QSet<qint64>(seeds.begin(), seeds.end()).size(), 3);

        // A second scan of a product in the cart asks how many more.
        screen->scanField()->clear();
        QTest::keyClicks(screen->scanField(), "12");
        auto* prompt = screen->findChild<CounterPrompt*>("quantityPrompt");
        QVERIFY(prompt);
        prompt->field()->setText("-2");
        prompt->button()->click();
        QVERIFY(!prompt->message().isEmpty()); // below 0: refused
        prompt->field()->setText("4");
        prompt->button()->click();
        QCOMPARE(cartCodes(screen->cart()), QStringList({"12:5"}));
        QCOMPARE(screen->total(), 60.0);
    }

    void quantityDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("qt"); // empty: refused, the dialog stays
        QTest::newRow("zero keeps the line") << "0"
                                             << "0";
        QTest::newRow("whole") << "5"
                               << "5";
        QTest::newRow("negative") << "-2"
                                  << "";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void quantityDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, qt);
        auto screen = counterWithCart();
        screen->modifierqt(0);
        auto* dialog = screen->findChild<CounterPrompt*>("lineQuantity");
        QVERIFY(dialog);
        QCOMPARE(dialog->text(0), "A");
        dialog->field(1)->setText(typed);
        dialog->button()->click();
        QCOMPARE(cartCodes(screen->cart()),
                 QStringList({"A:" + (qt.isEmpty() ? QString("2") : qt), "B:1"}));
        QCOMPARE(dialog->isVisible() || !qt.isEmpty(), true);
        QCOMPARE(screen->total(), qt.isEmpty() ? 400.0 : 150.0 * qt.toInt() + 100);
    }

    void lineOperations()
    {
        auto screen = counterWithCart();
        QCOMPARE(screen->total(), 400.0);
        // 150 to 180 on a quantity of 2 raises the total by 60.
        screen->modifierprix(0);
        auto* price = screen->findChild<CounterPrompt*>("priceDialog");
        QVERIFY(price);
        price->field()->setText("1");
        price->button()->click();
        QCOMPARE(price->message(), "Prix inférieur au prix d'achat");
        price->field()->setText("180");
        price->button()->click();
        QCOMPARE(screen->total(), 460.0);
        QCOMPARE(screen->cart()[0].value(u"priixbini"), "80"); // the lot's prixg is 100

        screen->retirerqt(1); // B at 1 leaves
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:2"}));
        QCOMPARE(screen->total(), 360.0);
        screen->supprimerligne(0);
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->total(), 0.0);
    }

    // The dialog opens with no amounts: "Credit" waits for a client pick or an identifier.
    void credit_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("identifier"); // typed instead of the pick when set
        QTest::addColumn<QStringList>("posted"); // prixt, prixg, priixbini, cridi, qut
        QTest::addColumn<double>("rise");
        QTest::addColumn<QString>("cridi");      // the line's, after
        QTest::addColumn<QString>("verssement"); // the line's, after
        QTest::addColumn<QString>("total");      // typed over what the dialog shows, when set
        QTest::newRow("pays 50") << "50"
                                 << "" << QStringList({"300", "200", "100", "50", "2"}) << 250.0
                                 << "0"
                                 << "50"
                                 << "";
        QTest::newRow("pays nothing")
            << "0"
            << "" << QStringList({"300", "200", "100", "0", "2"}) << 300.0 << "150"
            << "0"
            << "";
        // The line's own id takes its lot's reduced price, for the line's two pieces.
        QTest::newRow("by id") << "0"
                               << "7" << QStringList({"180", "200", "-20", "0", "2"}) << 180.0
                               << "150"
                               << "0"
                               << "";
        // The seller confirms the whole line's total over the price the identifier gave: the
        // row carries that total, so that it owes what the banner shows, and the profit is
        // that total less the cost of both pieces.
        QTest::newRow("by id, total typed")
            << "100"
            << "7" << QStringList({"300", "200", "100", "100", "2"}) << 200.0 << "0"
            << "100"
            << "300";
    }

    void credit()
    {
        QFETCH(QString, payment);
        QFETCH(QString, identifier);
        QFETCH(QStringList, posted);
        QFETCH(double, rise);
        QFETCH(QString, cridi);
        QFETCH(QString, verssement);
        QFETCH(QString, total);
        auto screen = counterWithCart();
        screen->creditLine(0);
        auto* dialog = screen->findChild<CreditDialog*>();
        QVERIFY(dialog);
        // The line's total shows at once, as on the first counter; the payment is typed.
        QCOMPARE(dialog->totalField()->text(), "300");
        QVERIFY(dialog->paymentField()->text().isEmpty());
        dialog->nameField()->setText("Karim");
        dialog->paymentField()->setText(payment);

        if (identifier.isEmpty()) {
            // Picked in the drop-down, after the field once lost the focus.
            m_peer.serveRead(
                "crid1.php",
                Fixture{200, jsonArray({QJsonObject{
                                 {"nom", "Karim"}, {"prenom", ""}, {"telephone", "0661"}}})});
            QVERIFY(testing::pickSuggestion(dialog->clientSearch(), "0661", 0));
        } else {
            dialog->productField()->clear();
            QTest::keyClicks(dialog->productField(), identifier);
        }
        QCOMPARE(dialog->paymentField()->text(), payment); // a pick leaves the payment
        if (!total.isEmpty()) {
            dialog->totalField()->clear();
            QTest::keyClicks(dialog->totalField(), total);
        }
        QSignalSpy closed(dialog, &QObject::destroyed);
        dialog->creditButton()->click();
        QVERIFY(closed.wait(3000));
        // One write besides the claim of its bon, the credit row (the pick's search only reads).
        QList<RecordedRequest> writes;
        for (const RecordedRequest& r : m_peer.requests()) {
            if (r.method != "GET" && r.target != "/torvane/bon.php")
                writes << r;
        }
        QCOMPARE(writes.size(), 1);
        const RecordedRequest& row = writes.first();
        QCOMPARE(row.target, "/torvane/cridi.php");
        QStringList values;
        for (const char* key : {"prixt", "prixg", "priixbini", "cridi", "qut"})
            values << formValue(row, QString::fromLatin1(key));
        QCOMPARE(values, posted);
        QCOMPARE(formValue(row, "nom"), "Karim");
        QCOMPARE(formValue(row, "telephone"), "Karim");
        QCOMPARE(screen->credit(), rise);
        // What the credit screen, the recall and the dashboard read as owed.
        QCOMPARE(
            double(formValue(row, "prixt").toLongLong() - formValue(row, "cridi").toLongLong()),
            rise);
        QVERIFY(screen->banner()->text().contains(QString::number(rise, 'f', 2)));
        QCOMPARE(screen->cart()[0].value(u"cridi"), cridi);
        QCOMPARE(screen->cart()[0].value(u"verssement"), verssement);
    }

    // A serial number typed as the identifier, whose first digits are other products' id,
    // leaves the credit to the line: its amounts stay those of the line, through the pick.
    void identifierTypedKeepsTheLine()
    {
        auto screen = counterWithCart();
        screen->creditLine(0);
        auto* dialog = screen->findChild<CreditDialog*>();
        QVERIFY(dialog);
        dialog->productField()->clear();
        QTest::keyClicks(dialog->productField(), "11");
        // "11" is another product's id: the line keeps its own total, shown from the opening.
        QCOMPARE(dialog->totalField()->text(), "300");
        QTest::keyClicks(dialog->productField(), "56789012345678");
        m_peer.serveRead(
            "crid1.php",
            Fixture{200, jsonArray({QJsonObject{
                             {"nom", "Karim"}, {"prenom", ""}, {"telephone", "0661"}}})});
        QVERIFY(testing::pickSuggestion(dialog->clientSearch(), "0661", 0));
        QCOMPARE(dialog->totalField()->text(), "300");
        QTest::keyClicks(dialog->paymentField(), "0");
        QSignalSpy closed(dialog, &QObject::destroyed);
        dialog->creditButton()->click();
        QVERIFY(closed.wait(3000));
        const QList<RecordedRequest> rows = m_peer.requestsTo("/torvane/cridi.php");
        QCOMPARE(rows.size(), 1);
        QStringList values;
        for (const char* key : {"nomproduit", "prixt", "prixg", "priixbini", "qut"})
            values << formValue(rows.first(), QString::fromLatin1(key));
        QCOMPARE(values, QStringList({"Stylo", "300", "200", "100", "2"}));
        QCOMPARE(screen->credit(), 300.0);
    }

    void manualEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("status");        // of the server's answer
        QTest::addColumn<QString>("priixbini"); // empty: nothing stored, the dialog stays
        QTest::newRow("profit") << "Photocopie"
                                << "150"
                                << "200" << 200 << "50";
        QTest::newRow("below cost") << "Photocopie"
                                    << "200"
                                    << "150" << 200 << "-50";
        QTest::newRow("no kind") << ""
                                 << "150"
                                 << "200" << 200 << "";
        QTest::newRow("empty price") << "Recharge"
                                     << "150"
                                     << "" << 200 << "";
        QTest::newRow("server fails") << "Recharge"
                                      << "150"
                                      << "200" << 500 << "";
        QTest::newRow("at the bound") << "Recharge"
                                      << "150"
                                      << "9999999" << 200 << "9999849";
        QTest::newRow("a price above the bound") << "Recharge"
                                                 << "150"
                                                 << "6130000000001" << 200 << "";
        QTest::newRow("a cost above the bound") << "Recharge"
                                                << "10000000"
                                                << "200" << 200 << "";
    }

    void manualEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cost);
        QFETCH(QString, price);
        QFETCH(int, status);
        QFETCH(QString, priixbini);
        auto screen = counterWithCart();
        m_peer.serveWrite("advente.php", Fixture{status, "x"}); // init() restores 200
        screen->findChild<QToolButton*>("manuel")->click();
        auto* dialog = screen->findChild<ManualEntry*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->kindBox()->count(), 2);
        dialog->kindBox()->setCurrentText(kind);
        dialog->costField()->setText(cost);
        dialog->priceField()->setText(price);
        QPointer<ManualEntry> open(dialog);
        dialog->recordButton()->click();
        QTest::qWait(200);
        const QList<RecordedRequest> sent = posts();
        if (status == 200 && priixbini.isEmpty())
            QVERIFY(sent.isEmpty());
        if (priixbini.isEmpty()) {
            QVERIFY(open);
            QVERIFY(!dialog->message().isEmpty());
            QCOMPARE(dialog->priceField()->text(), price);
        } else {
            QVERIFY(!open);
            QCOMPARE(sent.size(), 1);
            const QStringList keys{"id",     "nomproduit", "prixg",   "prixt",  "priixbini", "qt",
                                   "numbon", "unm",        "codebar", "taille", "user",      "nom"};
            QStringList values;
            for (const QString& key : keys)
                values << formValue(sent[0], key);
            QCOMPARE(values, QStringList({"0", kind, cost, price, priixbini, "1", "0", "0", "0",
                                          "0", "0", "client"}));
            QCOMPARE(sent[0].form.size(), 19);
        }
        // The cart and its total are not the manual entry's.
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:2", "B:1"}));
        QCOMPARE(screen->total(), 400.0);
    }

    // The first counter's button opens the same entry.
    void firstCounterManualEntry()
    {
        enter first("Amal");
        first.findChild<QToolButton*>("manuel")->click();
        auto* dialog = first.findChild<ManualEntry*>();
        QVERIFY(dialog);
        dialog->kindBox()->setCurrentText("Recharge");
        dialog->costField()->setText("100");
        dialog->priceField()->setText("120");
        dialog->recordButton()->click();
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(formValue(posts()[0], "priixbini"), "20");
        QVERIFY(first.cart().isEmpty());
    }

    // A product picked in the drop-down, after the field once lost the focus, goes into the
    // cart as its scan would.
    void productPickedFromTheDropDown()
    {
        PreferenceStore::instance().setText("type_de_recherche", "nom");
        auto screen = counter();
        QVERIFY(testing::pickSuggestion(screen->searchField(), "cah", 0));
        QCOMPARE(cartCodes(screen->cart()), QStringList({"B:1"}));
    }

    // A picked client buys the cart: the lines carry the client, the cart empties once
    // posted, and nothing is printed.
    void clientSale()
    {
        m_peer.serveRead("client.php",
                         Fixture{200, jsonArray({QJsonObject{{"nom", "Karim"},
                                                             {"numtelephone", "0661000000"},
                                                             {"NIF", ""},
                                                             {"NIS", ""},
                                                             {"RCN", ""},
                                                             {"adrasse", ""}}})});
        auto screen = counterWithCart();
        screen->findChild<QToolButton*>("venteClient")->click();
        auto* search = screen->findChild<SuggestionField*>("clientSearch");
        QVERIFY(search);
        QSignalSpy finished(screen.get(), &enter3::recordingFinished);
        // Picked from the drop-down by a click, after the field once lost the focus.
        QVERIFY(testing::pickSuggestion(search, "0661", 0));
        QVERIFY(finished.wait(3000));
        const QList<RecordedRequest> sent = posts();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(formValue(sent[1], "nom"), "Karim");
        QCOMPARE(formValue(sent[1], "telephone"), "0661000000");
        QVERIFY(screen->cart().isEmpty());
        QVERIFY(QuestionSeam::asked().isEmpty());
        QCOMPARE(noticeText(*screen), "Vente enregistrée Rien n'a été imprimé.");
    }

    void addClient()
    {
        m_peer.serveWrite("addclient.php", Fixture{200, "ok"});
        auto screen = counter();
        m_peer.clearRequests();
        screen->findChild<QToolButton*>("addClient")->click();
        auto* dialog = screen->findChild<QDialog*>("addClient");
        QVERIFY(dialog);
        auto* name = dialog->findChild<QLineEdit*>("field1");
        auto* add = dialog->findChild<QPushButton*>("ajouter");
        QVERIFY(name && add);
        dialog->findChild<QLineEdit*>("field2")->setText("0550111222");
        add->click();
        QTest::qWait(50);
        QVERIFY(m_peer.requests().isEmpty());
        QCOMPARE(dialog->findChild<QLabel*>("error1")->isHidden(), false);

        name->setText("Karim B");
        add->click();
        QTRY_COMPARE(m_peer.requests().size(), 1);
        const RecordedRequest& post = m_peer.requests().first();
        QCOMPARE(post.target, "/torvane/addclient.php");
        QCOMPARE(post.form,
                 (QList<QPair<QString, QString>>{{"nom", "Karim B"}, {"telephone", "0550111222"}}));
        QTRY_VERIFY(name->text().isEmpty()); // emptied for the next client, still open
        QVERIFY(dialog->isVisible());
    }

    // The counter's own lists arrive when it opens; its clock runs only while it is shown.
    void loadsAndClock()
    {
        QJsonObject client{{"nom", "Karim"}, {"numtelephone", "0661"}};
        QJsonObject owed{{"numbon", "9"}, {"prixt", "300"}, {"cridii", "50"}};
        m_peer.serveRead("getclient.php", Fixture{200, jsonArray({client})});
        m_peer.serveRead("crid1.php", Fixture{200, jsonArray({owed})});
        PreferenceStore::instance().setText("type_de_recherche", "prix");
        auto screen = counter();
        QTRY_COMPARE(screen->clients().size(), 1);
        QTRY_COMPARE(screen->creditRows().size(), 1);
        QCOMPARE(PreferenceStore::instance().text("type_de_recherche"), "prix");
        QVERIFY(!screen->clockRunning());
        screen->show();
        QVERIFY(screen->clockRunning());
        screen->hide();
        QVERIFY(!screen->clockRunning());
    }

    void appBarPlaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shown");
        const QStringList always{"logout", "recall", "stockAlerts", "addClient"};
        QTest::newRow("phone shop") << "telphone" << always + QStringList{"repairs"};
        QTest::newRow("cosmetics") << "Cosmitique" << always + QStringList{"expiryAlerts"};
        QTest::newRow("clothing") << "vetement" << always;
        QTest::newRow("unset") << "" << always;
    }

    void appBarPlaces()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, shown);
        if (!kind.isEmpty())
            PreferenceStore::instance().setText("typedeboutique", kind);
        auto screen = counter();
        QStringList found;
        for (const char* name :
             {"logout", "recall", "stockAlerts", "addClient", "repairs", "expiryAlerts"}) {
            if (screen->appBarPlace(QString::fromLatin1(name)))
                found << QString::fromLatin1(name);
        }
        QCOMPARE(found, shown);
        QVERIFY(screen->stockBadge());
        QCOMPARE(screen->expiryBadge() != nullptr, shown.contains("expiryAlerts"));
        if (shown.contains("repairs"))
            QCOMPARE(screen->appBarPlace("repairs")->toolTip(), "Rèparation");
    }

    // Each arrival of the sale lines runs the rules afresh: the last-piece badge counts every
    // sale line of a product, the expiry badge the products that expired N months ago today,
    // each of which gets a warning of its own.
    void alertBadges()
    {
        PreferenceStore::instance().setText("typedeboutique", "Cosmitique");
        PreferenceStore::instance().setWhole("date", 2);
        QJsonObject lastOne = lot("L", "Lait", "80", "4");
        QJsonObject expired = lot("E", "Creme", "300");
        expired["exp"] = "2026-10-13"; // two months before 13 December 2026
        QJsonObject soon = lot("S", "Savon", "50");
        soon["exp"] = "2027-02-13";
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lastOne, expired, soon})});
        // Three lines of L sold, one of them from an older lot: one piece left all the same.
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray({soldLine("L"), soldLine("L"),
                                                               soldLine("L", "false")})});
        auto screen = counter();
        QTRY_VERIFY(!screen->stockBadge()->isBusy());
        QCOMPARE(screen->stockBadge()->count(), 1);
        QCOMPARE(screen->expiryBadge()->count(), 1);
        QCOMPARE(screen->lastPieces().first().value(u"codebar"), "L");
        QCOMPARE(screen->expired().first().value(u"codebar"), "E");
        QVERIFY(!QuestionSeam::asked().isEmpty());
        for (const Question& asked : QuestionSeam::asked())
            QCOMPARE(asked.text, "Certains produits ont expiré");

        // A sale reloads the sale lines: the counts stay counts of products.
        QuestionSeam::clearAsked();
        screen->scanField()->setText("S");
        QSignalSpy sales(screen.get(), &enter3::salesLoaded);
        record(*screen, CounterCommand::RecordKeep);
        QVERIFY(sales.wait(3000));
        QTRY_VERIFY(!screen->stockBadge()->isBusy());
        QCOMPARE(screen->stockBadge()->count(), 1);
        QCOMPARE(screen->expiryBadge()->count(), 1);
        QCOMPARE(QuestionSeam::asked().size(), 1);
    }

    // The logout place pushes the tile menu over the counter, whose dialog steps aside and
    // comes back with its cart once the menu is closed.
    void screenPushedOver()
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        Navigator::setInstance(&nav);
        auto* home = new QWidget;
        nav.push(home);
        nav.registerScreen("enter2", [](const QVariantMap&) {
            auto* tiles = new QWidget;
            tiles->setObjectName("tiles");
            return tiles;
        });
        enter3* screen = counterWithCart().release();
        QDialog* dialog = nav.showAsDialog(screen);
        QVERIFY(screen->clockRunning());
        screen->appBarPlace("logout")->click();
        QCOMPARE(nav.current()->objectName(), "tiles");
        QVERIFY(!dialog->isVisible());
        QVERIFY(!screen->clockRunning());
        nav.pop();
        QVERIFY(dialog->isVisible());
        QCOMPARE(cartCodes(screen->cart()), QStringList({"A:2", "B:1"}));
        dialog->close();
        Navigator::setInstance(nullptr);
    }

    // The recall gathers a bon's lines and what is still owed on it at each change of the
    // field, and closes once the bon has a total.
    void bonRecall()
    {
        QJsonObject pen = soldLine("A");
        pen["numbon"] = "611226";
        pen["prixt"] = "150";
        pen["qt"] = "2";
        QJsonObject book = soldLine("B");
        book["numbon"] = "611226";
        book["prixt"] = "100";
        book["qt"] = "1";
        QJsonObject unreadable = soldLine("B");
        unreadable["numbon"] = "611226";
        unreadable["prixt"] = "cent";
        QJsonObject other = soldLine("A");
        other["numbon"] = "611227";
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray({pen, book, unreadable, other})});
        QJsonObject credit{{"numbon", "611226"}, {"prixt", "300"}, {"cridii", "50"}};
        m_peer.serveRead("crid1.php", Fixture{200, jsonArray({credit})});
        auto screen = counter();
        QTRY_COMPARE(screen->creditRows().size(), 1);
        screen->appBarPlace("recall")->click();
        auto* dialog = screen->findChild<CounterPrompt*>("recallDialog");
        QVERIFY(dialog);
        dialog->field()->setText("6112");
        QCOMPARE(screen->recalledTotal(), 0.0);
        QVERIFY(dialog->isVisible());
        dialog->field()->setText("611226");
        QCOMPARE(screen->recalled().size(), 2);
        QCOMPARE(screen->recalledTotal(), 400.0);
        QCOMPARE(screen->recalledOwed(), 250.0);
        QVERIFY(!dialog->isVisible());
        QVERIFY(QuestionSeam::asked().isEmpty()); // no ticket, no message
    }

    // F4: the known phone typed takes the cart as the client's purchase, one line per cart
    // line and no quantity. This counter has no ticket to show: the dialog shows none and
    // closes on its one button, and the cart and totals stay as they are.
    void clientSaleByPhone_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("stored") << 200;
        QTest::newRow("refused") << 500;
    }

    void clientSaleByPhone()
    {
        QFETCH(int, status);
        QJsonObject client{{"nom", "Karim"}, {"numtelephone", "0661"}};
        QJsonObject longer{{"nom", "Nadia"}, {"numtelephone", "06612"}};
        m_peer.serveRead("getclient.php", Fixture{200, jsonArray({client, longer})});
        m_peer.serveWrite("addventeclient.php", Fixture{status, "x"});
        auto screen = counterWithCart();
        QTRY_COMPARE(screen->clients().size(), 2);
        QTest::keyClick(screen->scanField(), Qt::Key_F4);
        auto* phone = screen->findChild<QLineEdit*>("clientPhone");
        QVERIFY(phone);
        QTest::keyClicks(phone, "0661"); // the shorter phone is taken at once
        QTRY_COMPARE(m_peer.requestsTo("/torvane/addventeclient.php").size(), 2);
        const RecordedRequest line = m_peer.requestsTo("/torvane/addventeclient.php").first();
        QCOMPARE(formValue(line, "user"), "Karim");
        QCOMPARE(formValue(line, "phone"), "0661");
        QCOMPARE(line.form.size(), 9);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().last().title, "Achat du client");
        QCOMPARE(QuestionSeam::asked().last().buttons, QStringList({"oki"}));
        QDialogButtonBox* preview = questionButtons(*screen);
        QVERIFY(preview);
        QCOMPARE(preview->buttons().size(), 1);
        QTest::qWait(100); // the posts answer
        QCOMPARE(screen->cart().size(), 2);
        QCOMPARE(screen->total(), 400.0);
        QVERIFY(posts().isEmpty()); // a client purchase, not a sale
    }

    // F5 records the cart; no ticket can be drawn here, so no preview either: the dialog
    // shows none and closes on its one button, and the sale stays in the cart, stored.
    void previewKeepsTheCart()
    {
        auto screen = counterWithCart();
        QSignalSpy finished(screen.get(), &enter3::recordingFinished);
        QTest::keyClick(screen->scanField(), Qt::Key_F5);
        QVERIFY(finished.wait(3000));
        QCOMPARE(posts().size(), 2);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().last().buttons, QStringList({"oki"}));
        QCOMPARE(screen->cart().size(), 2);
        QCOMPARE(screen->total(), 400.0);
        // The lines stay, already stored: the next command does not post them again.
        m_peer.clearRequests();
        screen->command(CounterCommand::RecordAndClear);
        QTest::qWait(100);
        QVERIFY(posts().isEmpty());
        QVERIFY(screen->cart().isEmpty());
    }

    // A product scanned while the sale's posts are on their way is the next sale's: only the
    // posted lines leave the cart.
    void scanDuringThePostsStays()
    {
        auto screen = counterWithCart();
        QSignalSpy finished(screen.get(), &enter3::recordingFinished);
        QTest::keyClick(screen->scanField(), Qt::Key_F1);
        QVERIFY(screen->busy());
        QTest::keyClicks(screen->scanField(), "12");
        QVERIFY(finished.wait(3000));
        QCOMPARE(posts().size(), 2);
        QCOMPARE(cartCodes(screen->cart()), QStringList({"12:1"}));
        QCOMPARE(screen->total(), 12.0);
    }

    // A product of the cart scanned while the sale waits for the server opens no prompt over
    // the cart being recorded, and is not lost when the sale leaves the cart: it starts the
    // next cart. When the server refuses the sale, the lines stay and the scan asks how many
    // more, once the recording has ended.
    void scanOfACartLineDuringThePosts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("cart");
        QTest::addColumn<bool>("asks");
        QTest::newRow("stored") << 200 << QStringList{"12:1", "A:1"} << false;
        QTest::newRow("refused") << 500 << QStringList{"A:2", "B:1", "12:1"} << true;
    }

    void scanOfACartLineDuringThePosts()
    {
        QFETCH(int, status);
        QFETCH(QStringList, cart);
        QFETCH(bool, asks);
        m_peer.serveWrite("advente.php", Fixture{.status = status, .body = "ok", .held = true});
        auto screen = counterWithCart();
        const auto promptShown = [&screen] {
            for (const CounterPrompt* prompt : screen->findChildren<CounterPrompt*>())
                if (prompt->isVisible())
                    return true;
            return false;
        };
        QSignalSpy finished(screen.get(), &enter3::recordingFinished);
        QTest::keyClick(screen->scanField(), Qt::Key_F1);
        QVERIFY(screen->busy());
        QTRY_COMPARE(posts().size(), 2);
        QTest::keyClicks(screen->scanField(), "A");
        QTest::keyClicks(screen->scanField(), "12");
        QTest::qWait(50);
        QVERIFY(!promptShown());
        QCOMPARE(m_peer.releaseHeld(), 2);
        QVERIFY(finished.wait(3000));
        QTRY_COMPARE(cartCodes(screen->cart()), cart);
        QTest::qWait(50);
        QCOMPARE(promptShown(), asks);
        if (asks) {
            auto* prompt = screen->findChild<CounterPrompt*>("quantityPrompt");
            QVERIFY(prompt);
            QTest::keyClicks(prompt->field(), "1");
            QTest::mouseClick(prompt->button(), Qt::LeftButton);
            QTRY_COMPARE(cartCodes(screen->cart()), QStringList({"A:3", "B:1", "12:1"}));
        }
    }

    // An operation on a line whose amounts are not whole numbers ends with one message, on
    // both counters: the price dialog does not open for a bad reduced price, and closes for a
    // bad purchase price.
    void unreadableLine_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first, prixt2") << true << "prixt2" << false;
        QTest::newRow("first, prixg") << true << "prixg" << true;
        QTest::newRow("second, prixt2") << false << "prixt2" << false;
        QTest::newRow("second, prixg") << false << "prixg" << true;
    }

    void unreadableLine()
    {
        QFETCH(bool, first);
        QFETCH(QString, key);
        QFETCH(bool, opens);
        QJsonObject odd = lot("Z", "Zeste", "150");
        odd[key] = "1,5";
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({odd})});
        std::unique_ptr<QWidget> screen;
        if (first) {
            auto counter = counterWithScans("Amal", {"Z"});
            counter->modifier(0);
            screen = std::move(counter);
        } else {
            auto counter = this->counter();
            counter->scanField()->setText("Z");
            counter->modifierprix(0);
            screen = std::move(counter);
        }
        auto* dialog = screen->findChild<CounterPrompt*>("priceDialog");
        QCOMPARE(dialog != nullptr, opens);
        if (dialog) {
            dialog->field()->setText("200");
            dialog->button()->click();
            QVERIFY(!dialog->isVisible());
        }
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().last().title, "Ligne illisible");
    }

    // F3 takes back the first sold line of the barcode not yet returned, any quantity; the
    // return button only lines of quantity 1. The return line goes first, then the mark.
    void returns_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("status");  // of the return line's post
        QTest::addColumn<QString>("idd"); // the line marked returned; empty: none
        QTest::newRow("F3") << false << 200 << "2";
        QTest::newRow("F3, line refused") << false << 500 << "";
        QTest::newRow("button, quantity 2") << true << 200 << "";
    }

    void returns()
    {
        QFETCH(bool, button);
        QFETCH(int, status);
        QFETCH(QString, idd);
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray({sold("1", "A", "1", "150"),
                                                               sold("2", "A", "2", "0")})});
        m_peer.serveWrite("advente.php", Fixture{status, "x"});
        m_peer.serveWrite("retour.php", Fixture{200, "ok"});
        auto screen = counter();
        if (button)
            screen->findChild<QToolButton*>("retour")->click();
        else
            screen->command(CounterCommand::ReturnDialog);
        auto* dialog = screen->findChild<QDialog*>("returnDialog");
        QVERIFY(dialog);
        QPointer<QDialog> open(dialog); // deleted once closed
        QPointer<QLabel> message = dialog->findChild<QLabel*>("message");
        QTRY_VERIFY(!screen->returnDesk()->returnLines().isEmpty());
        m_peer.clearRequests();
        dialog->findChild<QLineEdit*>("returnField")->setText("A");
        QTest::qWait(200);
        const QList<RecordedRequest> lines = m_peer.requestsTo("/torvane/advente.php");
        const QList<RecordedRequest> marks = m_peer.requestsTo("/torvane/retour.php");
        QCOMPARE(lines.size(), button ? 0 : 1);
        if (!button) {
            QCOMPARE(formValue(lines[0], "nomproduit"), "Stylo(R)");
            QCOMPARE(formValue(lines[0], "retour"), "300"); // both pieces came back
            QCOMPARE(formValue(lines[0], "qt"), "2");
            QCOMPARE(formValue(lines[0], "numbon"), "A");
        }
        QCOMPARE(marks.size(), idd.isEmpty() ? 0 : 1);
        if (!idd.isEmpty())
            QCOMPARE(formValue(marks[0], "nom"), idd);
        QCOMPARE(open && open->isVisible(), idd.isEmpty());
        if (open)
            QCOMPARE(message->isHidden(), status < 400);
    }

    void defect()
    {
        m_peer.serveWrite("retourstock.php", Fixture{200, "ok"});
        auto screen = counter();
        screen->findChild<QToolButton*>("probleme")->click();
        auto* dialog = screen->findChild<QDialog*>("defectDialog");
        QVERIFY(dialog);
        QPointer<QDialog> open(dialog);
        m_peer.clearRequests();
        dialog->findChild<QLineEdit*>("returnField")->setText("B");
        QTRY_COMPARE(m_peer.requestsTo("/torvane/retourstock.php").size(), 1);
        QCOMPARE(m_peer.requestsTo("/torvane/retourstock.php").first().form,
                 (QList<QPair<QString, QString>>{{"nomproduit", "Cahier"},
                                                 {"codebar", "B"},
                                                 {"prixg", "60"},
                                                 {"nomfornuseur", "Atlas"}}));
        QTRY_VERIFY(!open || !open->isVisible());
    }

    void commands_data()
    {
        QTest::addColumn<CounterCommand>("command");
        QTest::addColumn<QString>("taille");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("F1") << CounterCommand::RecordAndClear << "NO" << true;
        QTest::newRow("Vente / Right Ctrl") << CounterCommand::RecordPrint << "null" << true;
        QTest::newRow("Left Ctrl") << CounterCommand::RecordKeep << "null" << false;
    }

    void commands()
    {
        QFETCH(CounterCommand, command);
        QFETCH(QString, taille);
        QFETCH(bool, emptied);
        auto screen = counterWithCart();
        record(*screen, command);
        const QList<RecordedRequest> sent = posts();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(formValue(sent[0], "qt"), "2");
        QCOMPARE(formValue(sent[0], "taille"), taille);
        QCOMPARE(formValue(sent[0], "nom"), "client");
        QCOMPARE(screen->cart().isEmpty(), emptied);
        QCOMPARE(screen->total(), emptied ? 0.0 : 400.0);
    }

    // After "Vente" the seller goes on: the notice that the sale is recorded leaves the
    // keyboard to the scan field, so the next barcode typed reaches the cart.
    void noticeAfterSaleLeavesTheKeyboard()
    {
        auto screen = counterWithCart();
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        QSignalSpy finished(screen.get(), &enter3::recordingFinished);
        QTest::mouseClick(screen->findChild<QToolButton*>("vente"), Qt::LeftButton);
        QVERIFY(finished.wait(3000));
        QTRY_VERIFY(screen->cart().isEmpty());
        QTest::qWait(50); // a window that would take the keyboard has it by now
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow();
        QVERIFY(keyboard);
        QTest::keyClicks(keyboard, "B");
        QTRY_COMPARE(cartCodes(screen->cart()), QStringList({"B:1"}));
        QCOMPARE(noticeText(*screen), "Vente enregistrée Rien n'a été imprimé.");
        // Its button closes it, and the keyboard stays with the scan field.
        auto* notice = screen->findChild<QWidget*>("notice");
        QVERIFY(notice);
        QTest::mouseClick(notice->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY(!screen->findChild<QWidget*>("notice") ||
                    !screen->findChild<QWidget*>("notice")->isVisible());
        QCOMPARE(QApplication::focusWidget(), screen->scanField());
    }

    void emptyCartRecordsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Vente") << "vente";
        QTest::newRow("Right Ctrl") << "rightCtrl";
        QTest::newRow("F5") << "F5";
    }

    // A sale command on the empty cart posts nothing and never says a sale was recorded.
    void emptyCartRecordsNothing()
    {
        QFETCH(QString, how);
        auto screen = counter();
        m_peer.clearRequests();
        if (how == "vente") {
            QTest::mouseClick(screen->findChild<QToolButton*>("vente"), Qt::LeftButton);
        } else if (how == "F5") {
            QTest::keyClick(screen->scanField(), Qt::Key_F5);
        } else {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent press(type, Qt::Key_Control, Qt::NoModifier, 105, 0xffe4, 0);
                QApplication::sendEvent(screen->scanField(), &press);
            }
        }
        QTest::qWait(200);
        QVERIFY(posts().isEmpty());
        QVERIFY(screen->cart().isEmpty());
        for (const Question& asked : QuestionSeam::asked())
            QVERIFY2(!asked.title.contains("Vente enregistrée"), qPrintable(asked.title));
        QVERIFY2(!noticeText(*screen).contains("Vente enregistrée"),
                 qPrintable(noticeText(*screen)));
    }

    void failedLineStays()
    {
        auto screen = counterWithCart();
        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{500, "no"});
        record(*screen, CounterCommand::RecordPrint);
        QCOMPARE(posts().size(), 2);
        QCOMPARE(screen->cart().size(), 1);
        QCOMPARE(shownNotice(screen.get()), "Vente non enregistrée");
    }

    // The second counter over the first: its keys act on its own cart only, and Enter and F6
    // do nothing there.
    void bothCountersOpen()
    {
        enter first("Amal");
        first.show();
        QVERIFY(QTest::qWaitFor([&] { return !first.catalogue().isEmpty(); }));
        first.scanField()->setText("A");
        first.scan();
        QVERIFY(QTest::qWaitFor([&] { return first.cart().size() == 1; }));

        auto second = counterWithCart();
        second->show();
        QVERIFY(QTest::qWaitForWindowActive(second.get()));
        second->scanField()->setFocus();
        QTest::keyClick(second->scanField(), Qt::Key_Return);
        QTest::keyClick(second->scanField(), Qt::Key_F6);
        QTest::qWait(50);
        QVERIFY(posts().isEmpty());
        QCOMPARE(second->cart().size(), 2);

        QSignalSpy finished(second.get(), &enter3::recordingFinished);
        QTest::keyClick(second->scanField(), Qt::Key_F1);
        QVERIFY(finished.wait(3000));
        QCOMPARE(posts().size(), 2);
        QVERIFY(second->cart().isEmpty());
        QCOMPARE(cartCodes(first.cart()), QStringList({"A:1"}));
    }
};

QTEST_MAIN(TestSecondCounter)
#include "tst_second.moc"
