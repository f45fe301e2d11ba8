#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/enter.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/counterprompt.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>

using namespace shop;
using namespace shop::testing;

namespace {

QString pref(const char* key)
{
    return PreferenceStore::instance().text(QString::fromLatin1(key)).value_or(QString());
}

QStringList lines(const enter& screen)
{
    QStringList out;
    for (const ServerRow& line : screen.cart())
        out << line.value(u"codebar") + ':' + line.value(u"qt");
    return out;
}

} // namespace

class TestCounterScreen : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    QStringList m_opened; // screens the counter asked the navigator for

    void serveCatalogue(const QList<QJsonObject>& rows)
    {
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(rows)});
    }

    std::unique_ptr<enter> open()
    {
        auto screen = std::make_unique<enter>("Amal");
        // Every start load has been asked for and has answered.
        m_peer.waitForRequests(4);
        if (!QTest::qWaitFor([&] { return !screen->catalogue().isEmpty(); }))
            qWarning("the catalogue did not arrive");
        QTest::qWait(50);
        m_peer.clearRequests();
        return screen;
    }

    // Types as a scanner does, then Enter, and waits for that scan to end.
    void scan(enter& screen, const QString& code)
    {
        QSignalSpy done(&screen, &enter::scanFinished);
        QSignalSpy settled(&screen, &enter::salesLoaded);
        QTest::keyClicks(screen.scanField(), code);
        QTest::keyClick(screen.scanField(), Qt::Key_Return);
        // A product of the catalogue held is scanned at once; others wait for the catalogue.
        QVERIFY(!done.isEmpty() || done.wait(3000));
        // The catalogue reload that the scan started, and the sale lines after it.
        if (settled.isEmpty())
            settled.wait(1000);
    }

    int requestsTo(const QByteArray& target) const
    {
        int n = 0;
        for (const RecordedRequest& r : m_peer.requests())
            n += r.target == target ? 1 : 0;
        return n;
    }

    QStringList askedTitles() const
    {
        QStringList titles;
        for (const Question& q : QuestionSeam::asked())
            titles << q.title;
        return titles;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::Wifi);
    }

    void cleanupTestCase()
    {
        // Let the last answers go out: the peer must not be destroyed with open connections.
        QTest::qWait(300);
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        pointServerAt(m_peer.baseUrl());
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        Navigator::setInstance(m_nav.get());
        m_opened.clear();
        for (const QString& name : {QStringLiteral("add"), QStringLiteral("garanter")}) {
            m_nav->registerScreen(name, [this, name](const QVariantMap& args) {
                m_opened << name + ':' + QStringList(args.keys()).join(',');
                return new QLabel(name);
            });
        }
        serveCatalogue({lot("A", "Stylo", "150"), lot("B", "Cahier", "20"), lot("C", "Gomme", "5"),
                        lot("123", "Court", "10"), lot("1234", "Long", "12"),
                        lot("L", "Dernier", "30", "3"), lot("S", "Casse", "30", "3 pieces")});
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray({soldLine("L"), soldLine("L"),
                                                               soldLine("L", "false")})});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.clearRequests();
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        LocalServer::setTransferTimeouts(30s, 5s);
        Navigator::setInstance(nullptr);
        m_nav.reset();
        m_stack.reset();
    }

    void startLoadsEachListOnceAndSearchesByName()
    {
        PreferenceStore::instance().setText("type_de_recherche", "prix");
        enter screen("Amal");
        QVERIFY(m_peer.waitForRequests(4));
        QTest::qWait(200);
        for (const RecordedRequest& r : m_peer.requests())
            QCOMPARE(r.method, "GET");
        // The catalogue for the scan and for the credit dialog, asked for together, share one
        // request; so do the sale lines for the returns and for the last-piece rule, asked
        // for once the catalogue is in.
        QCOMPARE(requestsTo("/torvane/vessale.php"), 1);
        QCOMPARE(requestsTo("/torvane/venteh.php"), 1);
        QCOMPARE(requestsTo("/torvane/getclient.php"), 1);
        QCOMPARE(requestsTo("/torvane/crid1.php"), 1);
        QCOMPARE(m_peer.requests().size(), 4);
        QStringList order;
        for (const RecordedRequest& r : m_peer.requests())
            order << QString::fromLatin1(r.target);
        QVERIFY(order.indexOf("/torvane/venteh.php") > order.indexOf("/torvane/vessale.php"));
        QCOMPARE(pref(keys::type_de_recherche), "nom");
        QVERIFY(screen.avecNom());
        QVERIFY(!screen.avecPrix());
        QCOMPARE(screen.catalogue().size(), 7);
        QCOMPARE(screen.sales().size(), 3);
        QCOMPARE(screen.connectivity(), "oki");
        QVERIFY(screen.cart().isEmpty());
        QCOMPARE(screen.seed(), 0);
    }

    void connectivityIsAskedOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flag");
        QTest::newRow("wifi") << int(Connectivity::Kind::Wifi) << "oki";
        QTest::newRow("mobile") << int(Connectivity::Kind::Mobile) << "oki";
        QTest::newRow("ethernet") << int(Connectivity::Kind::Ethernet) << "notoki";
        QTest::newRow("none") << int(Connectivity::Kind::None) << "notoki";
    }

    void connectivityIsAskedOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, flag);
        Connectivity::setForTests(Connectivity::Kind(kind));
        enter screen("Amal");
        QCOMPARE(screen.connectivity(), "ok"); // until the answer
        QTRY_COMPARE(screen.connectivity(), flag);
        Connectivity::setForTests(Connectivity::Kind::Wifi);
    }

    void scannerSequence()
    {
        auto screen = open();
        // Codes typed back to back, as a scanner does, without waiting for the answers.
        QSignalSpy done(screen.get(), &enter::scanFinished);
        for (const char* code : {"A", "B", "A", "C"}) {
            QTest::keyClicks(screen->scanField(), QString::fromLatin1(code));
            QTest::keyClick(screen->scanField(), Qt::Key_Return);
        }
        QTRY_COMPARE(done.count(), 4);
        QCOMPARE(lines(*screen), QStringList({"A:2", "B:1", "C:1"}));
        QCOMPARE(screen->total(), 2 * 150 + 20 + 5);
        QCOMPARE(screen->scanField()->text(), QString());
        // Each Enter asks for the catalogue again; Enters made while a load is on its way
        // share the next one.
        QTRY_COMPARE(requestsTo("/torvane/vessale.php"), 2);
        QTest::qWait(100);
        QCOMPARE(requestsTo("/torvane/vessale.php"), 2);
        QVERIFY(screen->seed() > 0);
        QVERIFY(askedTitles().isEmpty());
        QCOMPARE(screen->cartModel()->rowCount(), 3);
        QCOMPARE(screen->cartModel()->index(0, CartModel::Amount).data().toString(), "300.0");
    }

    void barcodesMatchExactly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("cart");
        QTest::addColumn<bool>("missing");
        QTest::newRow("exact") << "123" << QStringList{"123:1"} << false;
        QTest::newRow("longer code, start of it in the catalogue")
            << "1234" << QStringList{"1234:1"} << false;
        QTest::newRow("leading space") << " 123" << QStringList{} << true;
        QTest::newRow("start of a code") << "12" << QStringList{} << true;
    }

    void barcodesMatchExactly()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, cart);
        QFETCH(bool, missing);
        auto screen = open();
        scan(*screen, code);
        QCOMPARE(lines(*screen), cart);
        QVERIFY(askedTitles().isEmpty());
        QCOMPARE(testing::shownNotice(screen.get()),
                 missing ? QString("ce produit n'existe pas ") : QString());
        // A code that is not sold here is read in the notice and leaves the field, so that
        // the next scan does not run on from it.
        QCOMPARE(screen->scanField()->text(), QString());
        if (missing)
            QVERIFY(testing::noticeNames(screen.get(), code.trimmed()));
    }

    void missingProductOpensTheProductEntry()
    {
        auto screen = open();
        scan(*screen, "999");
        QTRY_COMPARE(testing::shownNotice(screen.get()), QString("ce produit n'existe pas "));
        auto* add = screen->findChild<QPushButton*>("noticeAction");
        QVERIFY(add);
        QCOMPARE(add->text(), "Ajouter  le produit");
        QCOMPARE(screen->findChild<QPushButton*>("noticeButton")->text(), "annuler");
        // A scanner's Enter is no answer: only a click opens the product entry.
        QTest::keyClick(screen->scanField(), Qt::Key_Return);
        QVERIFY(m_opened.isEmpty());
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(m_opened, QStringList{"add:"});
    }

    void emptyScanShowsItsMessage()
    {
        auto screen = open();
        scan(*screen, "");
        QCOMPARE(screen->scanLine()->text(), "Entez Code Bar Du Produit");
        QVERIFY(screen->cart().isEmpty());
        QVERIFY(screen->seed() > 0); // drawn at every Enter
        scan(*screen, "A");
        QCOMPARE(screen->scanLine()->text(), "expl :25025115272752 ");
        QCOMPARE(lines(*screen), QStringList{"A:1"});
    }

    void lastPieceWarnsAndStillAdds()
    {
        auto screen = open();
        scan(*screen, "L"); // stock 3, two lines of the active lot sold
        // A notice that takes no key, so that the next code scanned reaches the cart.
        QVERIFY(askedTitles().isEmpty());
        QCOMPARE(testing::shownNotice(screen.get()), "Remarque!!");
        QCOMPARE(screen->findChild<QLabel*>("noticeText")->text(), "Il reste que une seul peice ");
        QCOMPARE(lines(*screen), QStringList{"L:1"});
    }

    void stockThatIsNotANumberEndsOnlyThatScan()
    {
        auto screen = open();
        scan(*screen, "S");
        QVERIFY(screen->cart().isEmpty());
        QVERIFY(askedTitles().isEmpty());
        QCOMPARE(screen->scanField()->text(), "S");
        screen->scanField()->clear();
        scan(*screen, "A");
        QCOMPARE(lines(*screen), QStringList{"A:1"});
    }

    void serverDownScanAddsNothing_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("server stopped") << false;
        QTest::newRow("server that never answers") << true;
    }

    void serverDownScanAddsNothing()
    {
        QFETCH(bool, stuck);
        using namespace std::chrono_literals;
        LocalServer::setTransferTimeouts(300ms, 300ms);
        auto screen = open();
        if (stuck) {
            Fixture never;
            never.stuck = true;
            m_peer.serveNext("GET", "/torvane/vessale.php", never);
        } else {
            pointServerAt(unusedBaseUrl());
        }
        // A product of the catalogue held is not sold on a catalogue that may be out of date.
        scan(*screen, "A");
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->scanField()->text(), "A");
        QVERIFY(askedTitles().isEmpty());
        // The next code takes the kept one's place, never runs on into it, and both are named.
        if (!stuck) {
            scan(*screen, "B");
            QVERIFY(screen->cart().isEmpty());
            QCOMPARE(screen->scanField()->text(), "B");
            QCOMPARE(testing::shownNotice(screen.get()), QString("Le serveur ne répond pas"));
            QVERIFY(testing::noticeNames(screen.get(), "A, B"));
        }

        // The server is back, and knows a product entered meanwhile.
        pointServerAt(m_peer.baseUrl());
        serveCatalogue({lot("A", "Stylo", "150"), lot("N", "Nouveau", "40")});
        screen->scanField()->clear();
        scan(*screen, "N");
        QCOMPARE(lines(*screen), QStringList({"N:1"}));
    }

    void scanSellsAtTheServersCurrentCatalogue_data()
    {
        QTest::addColumn<bool>("etags");
        QTest::newRow("server without ETag") << false;
        QTest::newRow("server answering not modified") << true;
    }

    // The catalogue changed on the server between two scans: the next scan sells at the new
    // price and warns of the last piece from the new stock.
    void scanSellsAtTheServersCurrentCatalogue()
    {
        QFETCH(bool, etags);
        const auto serve = [&](const QList<QJsonObject>& rows, const QByteArray& version) {
            m_peer.serveRead("vessale.php",
                             Fixture{200, jsonArray(rows), "application/json",
                                     etags ? "\"scan-" + version + "\"" : QByteArray()});
        };
        serve({lot("A", "Stylo", "150"), lot("B", "Cahier", "20")}, "1");
        auto screen = open();
        scan(*screen, "A");
        QCOMPARE(lines(*screen), QStringList{"A:1"});
        if (etags) {
            // The scan's read was answered "not modified" and used the rows kept.
            const auto read = std::find_if(
                m_peer.requests().cbegin(), m_peer.requests().cend(),
                [](const RecordedRequest& r) { return r.target == "/torvane/vessale.php"; });
            QVERIFY(read != m_peer.requests().cend());
            QCOMPARE(read->header("If-None-Match"), "\"scan-1\"");
        }

        serve({lot("A", "Stylo", "150"), lot("B", "Cahier", "25", "1")}, "2");
        scan(*screen, "B");
        QCOMPARE(lines(*screen), QStringList({"A:1", "B:1"}));
        QCOMPARE(screen->cart().last().text(u"prixt"), "25");
        QCOMPARE(screen->total(), 175.0);
        QCOMPARE(testing::shownNotice(screen.get()), "Remarque!!");
    }

    void pickAddsThenAsksForTheQuantity()
    {
        auto screen = open();
        screen->pick("B");
        QCOMPARE(lines(*screen), QStringList{"B:1"});
        QCOMPARE(m_peer.requests().size(), 0); // a pick does not reload the catalogue
        QVERIFY(screen->seed() > 0);

        const qint64 firstSeed = screen->seed();
        screen->pick("B");
        QVERIFY(screen->seed() > firstSeed);
        auto* prompt = screen->findChild<CounterPrompt*>("quantityPrompt");
        QVERIFY(prompt);
        QCOMPARE(prompt->button()->text(), "oki");
        prompt->field()->setText("-2"); // would leave -1 pieces
        prompt->button()->click();
        QVERIFY(!prompt->message().isEmpty());
        QVERIFY(prompt->isVisible() || !prompt->isHidden());
        prompt->field()->setText("deux");
        prompt->button()->click();
        QCOMPARE(lines(*screen), QStringList{"B:1"});
        prompt->field()->setText("4");
        prompt->button()->click();
        QCOMPARE(lines(*screen), QStringList{"B:5"});
        QTRY_VERIFY(!screen->findChild<CounterPrompt*>("quantityPrompt"));

        // It opens empty again: a number kept from before would be taken by a scanner's Enter.
        screen->pick("B");
        prompt = screen->findChild<CounterPrompt*>("quantityPrompt");
        QCOMPARE(prompt->field()->text(), QString());
    }

    void pickFromTheSuggestionField()
    {
        auto screen = open();
        SuggestionField* field = screen->searchField();
        // Picked from the drop-down by a click, after the field once lost the focus.
        QVERIFY(testing::pickSuggestion(field, "cah", 0));
        QCOMPARE(field->suggestions().size(), 1);
        QCOMPARE(field->suggestions().first().title, " Cahier / prix: 20 DA ");
        // One search at a time: "c", then the latest text, each fetching the catalogue.
        QCOMPARE(requestsTo("/torvane/vessale.php"), 2);
        QCOMPARE(lines(*screen), QStringList{"B:1"});
        QCOMPARE(field->text(), "cah");
    }

    void pickBeforeTheCatalogueAddsNothing()
    {
        m_peer.serveRead("vessale.php", Fixture{500, "<html>down</html>", "text/html"});
        enter screen("Amal");
        QVERIFY(m_peer.waitForRequests(4));
        screen.pick("A");
        QVERIFY(screen.cart().isEmpty());
        QVERIFY(askedTitles().isEmpty());
    }

    void switchesSelectTheirSearch()
    {
        auto screen = open();
        screen->priceSwitch()->click();
        QCOMPARE(pref(keys::type_de_recherche), "prix");
        QVERIFY(screen->priceSwitch()->isChecked());
        QVERIFY(!screen->nameSwitch()->isChecked());
        // Flipping the switch that is on leaves it on.
        screen->priceSwitch()->click();
        QVERIFY(screen->priceSwitch()->isChecked());
        QCOMPARE(pref(keys::type_de_recherche), "prix");
        screen->nameSwitch()->click();
        QCOMPARE(pref(keys::type_de_recherche), "nom");
        QVERIFY(screen->nameSwitch()->isChecked());
        QVERIFY(!screen->priceSwitch()->isChecked());
    }

    void clothingShopAsksForTheSize()
    {
        PreferenceStore::instance().setText("typedeboutique", "vetement");
        auto screen = open();
        scan(*screen, "A");
        scan(*screen, "B");
        CounterPrompt* first = screen->findChild<CounterPrompt*>("sizePrompt");
        QVERIFY(first);
        first->field()->setText("M");
        first->button()->click();
        QTRY_VERIFY(!screen->findChildren<CounterPrompt*>("sizePrompt").contains(first));
        // Each prompt sizes the line its scan added to; the A scanned again in another size
        // is a line of its own.
        scan(*screen, "A");
        const auto prompts = screen->findChildren<CounterPrompt*>("sizePrompt");
        for (CounterPrompt* prompt : prompts) {
            QCOMPARE(prompt->button()->text(), "ok");
            prompt->field()->setText("XL");
            prompt->button()->click();
        }
        QCOMPARE(lines(*screen), QStringList({"A:1", "B:1", "A:1"}));
        QCOMPARE(screen->cart().at(0).value(u"taille"), "M");
        QCOMPARE(screen->cart().at(1).value(u"taille"), "XL");
        QCOMPARE(screen->cart().at(2).value(u"taille"), "XL");

        // The pick's size prompt answers "oki" in both languages.
        screen->pick("C");
        CounterPrompt* picked = screen->findChildren<CounterPrompt*>("sizePrompt").last();
        QCOMPARE(picked->button()->text(), "oki");
    }

    void repairButtonOnlyInAPhoneShop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("phone shop") << "telphone" << true;
        QTest::newRow("Telphone") << "Telphone" << false;
        QTest::newRow("general") << "" << false;
    }

    void repairButtonOnlyInAPhoneShop()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        if (!kind.isEmpty())
            PreferenceStore::instance().setText("typedeboutique", kind);
        enter screen("Amal");
        QCOMPARE(screen.repairButton() != nullptr, shown);
    }

    void lineButtons()
    {
        auto screen = open();
        scan(*screen, "A");
        scan(*screen, "B");
        CartTable* table = screen->cartTable();
        auto button = [&](int row, int column, const char* name) {
            QWidget* cell = table->indexWidget(screen->cartModel()->index(row, column));
            return cell ? cell->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
        };
        button(0, CartModel::Quantity, "plus")->click();
        QCOMPARE(lines(*screen), QStringList({"A:2", "B:1"}));
        QCOMPARE(screen->total(), 320);
        button(1, CartModel::Quantity, "minus")->click();
        QCOMPARE(lines(*screen), QStringList{"A:2"});
        button(0, CartModel::Operations, "remove")->click();
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->total(), 0);
    }

    void priceDialog()
    {
        auto screen = open();
        scan(*screen, "A");
        m_peer.clearRequests();
        screen->modifier(0);
        auto* dialog = screen->findChild<CounterPrompt*>("priceDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), "90"); // the reduced price
        // Each refusal says what is wrong with the typed price.
        const auto typeAndPress = [dialog](const QString& typed) {
            dialog->field()->clear();
            // A hand's pace: keys at a scanner's pace are refused as a scan.
            QTest::keyClicks(dialog->field(), typed, Qt::NoModifier,
                             CounterPrompt::kScannerGapMs + 10);
            QTest::mouseClick(dialog->button(), Qt::LeftButton);
            return dialog->message();
        };
        QCOMPARE(typeAndPress("59"), "Prix inférieur au prix d'achat"); // purchase price 60
        QCOMPARE(typeAndPress("12345678901234567890"), "Nombre trop grand");
        QCOMPARE(typeAndPress(""), "Text est vide");
        QCOMPARE(screen->cart().first().value(u"prixt"), "150");
        dialog->field()->setText("60");
        dialog->button()->click();
        QCOMPARE(screen->cart().first().value(u"prixt"), "60");
        QCOMPARE(screen->cart().first().value(u"priixbini"), "0");
        QCOMPARE(screen->total(), 60);
        QTRY_COMPARE(requestsTo("/torvane/vessale.php"), 1);
        // The next scan raises the line and keeps its new price.
        scan(*screen, "A");
        QCOMPARE(screen->total(), 120);
    }

    void sizeDialogShowsNullForALineWithoutSize()
    {
        // A piece reaches a clothing shop's cart with its size: a line without one comes
        // from before the shop was one.
        auto screen = open();
        screen->pick("A");
        QVERIFY(screen->findChildren<CounterPrompt*>("sizePrompt").isEmpty());
        screen->modifierTaille(0);
        auto* dialog = screen->findChild<CounterPrompt*>("sizeDialog");
        QCOMPARE(dialog->windowTitle(), "null");
        // "XL": "L" is a barcode of this catalogue, which no size dialog takes.
        dialog->field()->setText("XL");
        dialog->button()->click();
        QCOMPARE(screen->cart().first().value(u"taille"), "XL");
    }

    void warrantyKeepsTheBuyerForTheNextOne()
    {
        auto screen = open();
        scan(*screen, "A");
        const qint64 before = screen->seed();
        screen->garantie(0);
        QVERIFY(screen->seed() > before);
        auto* form = screen->findChild<CounterPrompt*>("warrantyForm");
        form->field(0)->setText("Karim");
        form->field(1)->setText("Oran");
        form->field(2)->setText("0550");
        form->button()->click();
        QCOMPARE(m_opened,
                 QStringList{"garanter:adrasse,boutique,nom,nomproduit,numbon,prixt,telephone"});
        QTRY_VERIFY(!screen->findChildren<CounterPrompt*>("warrantyForm").contains(form));
        screen->garantie(0);
        form = screen->findChildren<CounterPrompt*>("warrantyForm").last();
        QCOMPARE(form->text(0), "Karim");
        QCOMPARE(form->text(2), "0550");
    }

    void arabicTexts()
    {
        PreferenceStore::instance().setText("langage", "arabe");
        auto screen = open();
        QCOMPARE(screen->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(screen->nameSwitch()->text(), " إسم المنتج");
        scan(*screen, "nope");
        QCOMPARE(testing::shownNotice(screen.get()), QString("هذا المنتوج غير موجود"));
    }
};

QTEST_MAIN(TestCounterScreen)
#include "tst_screen.moc"
