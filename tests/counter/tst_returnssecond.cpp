#include "counter/enter3.h"
#include "counter/returns.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "recordingpeer.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace shop::testing;

namespace {

QJsonObject sold(const QString& idd, const QString& codebar, const QString& qt,
                 const QString& numbon)
{
    return QJsonObject{
        {"idd", idd},      {"id", "7"},       {"codebar", codebar}, {"nomproduit", "Stylo"},
        {"prixg", "800"},  {"prixt", "1200"}, {"prixbene", "400"},  {"prixbene2", "390"},
        {"prixg2", "790"}, {"qt", qt},        {"retour", "0"},      {"verssement", "0"},
        {"cridi", "0"},    {"taille", "XL"},  {"numbon", numbon},   {"date", "2024-03-01"}};
}

// The same sold line as the counter holds it (datavente).
ServerRow soldRow(const QString& idd, const QString& numbon, const QString& retour)
{
    ServerRow row;
    const QJsonObject line = sold(idd, "333", "1", numbon);
    for (auto it = line.begin(); it != line.end(); ++it)
        row.insert(it.key(), it.value().toString());
    row.insert(QStringLiteral("retour"), retour);
    return row;
}

QLineEdit* fieldOf(const ReturnDesk& desk)
{
    return desk.dialog() ? desk.dialog()->findChild<QLineEdit*>("returnField") : nullptr;
}

const QString kScanned = QStringLiteral("6130000000081");

} // namespace

// The desk as the second counter uses it: its return dialogs close after a return, its bon
// print and app-bar recall only gather, and its loads of the sale lines never pile up.
class TestReturnsSecond : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    RecordingPeer m_peer;
    QWidget m_screen;
    QList<ServerRow> m_sales;
    QList<ServerRow> m_catalogue;
    int m_opened = 0;

    std::unique_ptr<ReturnDesk> desk(ReturnDesk::Counter counter = ReturnDesk::Counter::Second)
    {
        ReturnsHost host;
        host.screen = &m_screen;
        host.language = Language::french();
        host.seller = [] { return sale::Seller{"Amine", {}, "client", "0550"}; };
        host.sales = [this]() -> const QList<ServerRow>& { return m_sales; };
        host.reloadSales = [] {};
        host.catalogue = [this]() -> const QList<ServerRow>& { return m_catalogue; };
        host.reloadCatalogue = [] {};
        host.focusScan = [] {};
        host.opening = [this] { ++m_opened; };
        auto made = std::make_unique<ReturnDesk>(std::move(host), counter);
        made->gedata2();
        made->getlistcridi();
        if (!QTest::qWaitFor(
                [&] { return !made->returnLines().isEmpty() && !made->creditRows().isEmpty(); }))
            qWarning("the sale lines or the credit rows did not load");
        m_peer.clearRequests();
        return made;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p.json")));
        pointServerAt(m_peer.baseUrl());
        const QList<QJsonObject> lines{sold("1", "111", "2", "5551"), sold("2", "111", "1", "5551"),
                                       sold("3", "222", "1", "6000")};
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray(lines)});
        m_peer.serveRead("crid1.php", Fixture{200, jsonArray({QJsonObject{{"numbon", "5551"},
                                                                          {"nom", "Karim"},
                                                                          {"prixt", "2000"},
                                                                          {"cridii", "500"}}})});
        m_peer.serveWrite("advente.php", Fixture{200, ""});
        m_peer.serveWrite("retour.php", Fixture{200, ""});
        m_sales = {ServerRow{{"idd", "3"},
                             {"numbon", "6000"},
                             {"nomproduit", "Gomme"},
                             {"prixt", "1200"},
                             {"date", "2024-03-01"}}};
    }

    void cleanupTestCase() { QTest::qWait(200); }

    void returnClosesTheDialog_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("idd");
        // Lines of 2 then of 1: both take the newest, the return button only of quantity 1.
        QTest::newRow("Retour un  produit") << int(returns::Quantity::One) << "2";
        QTest::newRow("F3") << int(returns::Quantity::Any) << "2";
    }

    void returnClosesTheDialog()
    {
        QFETCH(int, quantity);
        QFETCH(QString, idd);
        auto made = desk();
        made->openReturn(returns::Quantity(quantity));
        QSignalSpy returned(made.get(), &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(*made), "111");
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), idd);
        QTRY_VERIFY(!made->dialog());
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
    }

    // Codes scanned one after the other into the second counter's return dialogs, each
    // taken back on its own: the notice gathers every line taken back and the sum to hand
    // back, not the last one alone.
    void burstIsGatheredInOneNotice_data() { returnClosesTheDialog_data(); }

    void burstIsGatheredInOneNotice()
    {
        QFETCH(int, quantity);
        auto made = desk();
        qDeleteAll(m_screen.findChildren<QWidget*>("notice"));
        made->openReturn(returns::Quantity(quantity));
        QSignalSpy returned(made.get(), &ReturnDesk::lineReturned);
        QLineEdit* field = fieldOf(*made);
        // Typed with no pause: the second waits while the first is posted.
        for (const QString& code : {QStringLiteral("222"), QStringLiteral("111")}) {
            QTest::keyClicks(field, code);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QTRY_COMPARE(returned.size(), 2);
        QStringList texts;
        for (QWidget* notice : m_screen.findChildren<QWidget*>("notice"))
            for (QLabel* label : notice->findChildren<QLabel*>())
                texts << label->text();
        const QString said = texts.join(u'|');
        QCOMPARE(said.count(u"Retourné : Stylo × 1"), 2);
        QVERIFY2(said.contains(u"À rendre") && said.contains(u"(2 lignes)"), qPrintable(said));
        if (made->dialog())
            made->dialog()->close();
    }

    void bonPrintOnlyGathers()
    {
        auto made = desk();
        const int opened = m_opened;
        made->openBon();
        QCOMPARE(m_opened, opened + 1);
        QTest::keyClicks(fieldOf(*made), "6000");
        QVERIFY(made->dialog());
        QCOMPARE(made->dialog()->objectName(), "bonDialog");
        QSignalSpy gathered(made.get(), &ReturnDesk::bonGathered);
        made->dialog()->findChild<QPushButton*>("print")->click();
        QVERIFY(gathered.wait(3000));
        const auto bon = gathered.first().first().value<sale::BonGathering>();
        QCOMPARE(bon.total, 1200.0);
        QTRY_VERIFY(!made->dialog());
    }

    void appBarRecall()
    {
        auto made = desk();
        made->openRecall();
        QSignalSpy gathered(made.get(), &ReturnDesk::bonGathered);
        // "555" is no bon: the dialog stays, the total 0.
        QTest::keyClicks(fieldOf(*made), "555");
        QCOMPARE(gathered.last().first().value<sale::BonGathering>().total, 0.0);
        QVERIFY(made->dialog());
        QTest::keyClicks(fieldOf(*made), "1");
        const auto bon = gathered.last().first().value<sale::BonGathering>();
        QCOMPARE(bon.total, 3600.0);
        QCOMPARE(bon.credit, 1500.0);
        QCOMPARE(bon.client, "Karim");
        QCOMPARE(bon.lines.size(), 2);
        QTRY_VERIFY(!made->dialog());
    }

    // The second counter's button opens the bon entry; a bon typed lists its lines.
    void secondCounterBonButton()
    {
        m_peer.serveRead("vessale.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        enter3 counter;
        QVERIFY(QTest::qWaitFor([&] { return counter.sales().size() == 3; }, 5000));
        counter.findChild<QToolButton*>("retourDate")->click();
        auto* entry = counter.findChild<QDialog*>("bonEntry");
        QVERIFY(entry);
        QTest::keyClicks(entry->findChild<QLineEdit*>("returnField"), "5551");
        QDialog* bon = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            bon = counter.findChild<QDialog*>("bonDialog");
            return bon != nullptr;
        }));
        QTRY_COMPARE(bon->findChildren<QToolButton*>("returnLine").size(), 2);
        bon->close();
    }

    // On the second counter too, a bon scanned into the bon prompt (its lines already there)
    // lists its lines, and the scanner's Enter leaves the list open. A product scanned into
    // the list is named, also one taken back before by its barcode (its return line has that
    // barcode for its bon number).
    void scannedBonListsItsLines_data()
    {
        QTest::addColumn<bool>("returnedBefore");
        QTest::newRow("never returned") << false;
        QTest::newRow("returned before by its barcode") << true;
    }

    void scannedBonListsItsLines()
    {
        QFETCH(bool, returnedBefore);
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot(kScanned, "Jean", "2500")})});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        QList<QJsonObject> lines{sold("1", "111", "2", "5551"), sold("2", "111", "1", "5551"),
                                 sold("3", "222", "1", "6000")};
        if (returnedBefore) {
            QJsonObject returnLine = sold("4", kScanned, "1", kScanned);
            returnLine["retour"] = "2500";
            lines << returnLine;
        }
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray(lines)});
        const auto restore = qScopeGuard([this] {
            m_peer.serveRead("venteh.php",
                             Fixture{200, jsonArray({sold("1", "111", "2", "5551"),
                                                     sold("2", "111", "1", "5551"),
                                                     sold("3", "222", "1", "6000")})});
        });
        enter3 counter;
        counter.resize(1100, 690);
        counter.show();
        counter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&counter));
        QVERIFY(QTest::qWaitFor([&] { return counter.sales().size() == lines.size(); }, 5000));
        QTest::mouseClick(counter.findChild<QToolButton*>("retourDate"), Qt::LeftButton);
        auto* entry = counter.findChild<QDialog*>("bonEntry");
        QVERIFY(entry);
        QTRY_VERIFY(entry->findChild<QLineEdit*>("returnField")->hasFocus());
        QSignalSpy gathered(counter.returnDesk(), &ReturnDesk::bonGathered);
        typeAtFocus(QStringLiteral("5551"), false);
        QDialog* shown = nullptr;
        QTRY_VERIFY((shown = counter.findChild<QDialog*>("bonDialog")));
        QTRY_COMPARE(shown->findChildren<QToolButton*>("returnLine").size(), 2);
        // The list has the keys (a window manager hands them to it); the scanner's Enter.
        shown->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        typeAtFocus(QString());
        QTest::qWait(200);
        QVERIFY(gathered.isEmpty());
        QPointer<QDialog> still(shown);
        QVERIFY(still && still->isVisible());
        scanIntoBonList(&counter, shown, QStringLiteral("5551"), kScanned, QStringLiteral("Jean"));
        shown->close();
    }

    // The second counter's defect dialog: a product scanned into it is reported and said by
    // name, the dialog closes, and the next product scanned reaches the cart.
    void defectScanIsSaidAndTheNextReachesTheCart()
    {
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("6130000000011", "Câble", "150"),
                                                 lot(kScanned, "Jean", "2500")})});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveWrite("retourstock.php", Fixture{200, ""});
        enter3 counter;
        counter.resize(1100, 690);
        counter.show();
        counter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&counter));
        QTRY_COMPARE(counter.catalogue().size(), 2);
        m_peer.clearRequests();
        dismissNotices(&counter);
        QTest::mouseClick(counter.findChild<QToolButton*>("probleme"), Qt::LeftButton);
        ReturnDesk* desk = counter.returnDesk();
        QTRY_VERIFY(fieldOf(*desk) && fieldOf(*desk)->hasFocus());
        QSignalSpy recorded(desk, &ReturnDesk::defectRecorded);
        typeAtFocus(QStringLiteral("6130000000011"), true, 5);
        QVERIFY(recorded.size() == 1 || recorded.wait(3000));
        QTRY_VERIFY(!desk->dialog());
        // Said by name before the next scan (whose own notices may take its place).
        QTRY_VERIFY2(noticeNames(&counter, QStringLiteral("Câble")),
                     qPrintable(shownNotice(&counter)));
        typeAtFocus(kScanned, true, 5);
        QTRY_COMPARE(counter.cart().size(), 1);
        QCOMPARE(counter.cart().first().value(u"codebar"), kScanned);
        QCOMPARE(m_peer.requestsTo("/torvane/retourstock.php").size(), 1);
    }

    // A product scanned into the bon's open list while the counter's catalogue is still on
    // its way is named all the same, once the catalogue has answered: a slow load loses no
    // scan. A code the catalogue does not know either is named as it was scanned.
    void scanBeforeTheCatalogueIsNamed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("named");
        QTest::newRow("a product") << kScanned << "Jean";
        QTest::newRow("no product") << "6130000000999"
                                    << "6130000000999";
    }

    void scanBeforeTheCatalogueIsNamed()
    {
        QFETCH(QString, code);
        QFETCH(QString, named);
        const QByteArray catalogue = jsonArray({lot(kScanned, "Jean", "2500")});
        m_peer.serveRead("vessale.php", Fixture{200, catalogue});
        Fixture slow{200, catalogue};
        slow.held = true;
        m_peer.serveNext("GET", "/torvane/vessale.php", slow);
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        enter3 counter;
        counter.resize(1100, 690);
        counter.show();
        counter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&counter));
        QVERIFY(QTest::qWaitFor([&] { return counter.sales().size() == 3; }, 5000));
        QVERIFY(counter.catalogue().isEmpty());
        QTest::mouseClick(counter.findChild<QToolButton*>("retourDate"), Qt::LeftButton);
        auto* entry = counter.findChild<QDialog*>("bonEntry");
        QVERIFY(entry);
        QTRY_VERIFY(entry->findChild<QLineEdit*>("returnField")->hasFocus());
        typeAtFocus(QStringLiteral("5551"), false);
        QDialog* shown = nullptr;
        QTRY_VERIFY((shown = counter.findChild<QDialog*>("bonDialog")));
        shown->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        typeAtFocus(code);
        QVERIFY(counter.catalogue().isEmpty());
        m_peer.releaseHeld();
        QTRY_VERIFY2(bonNoticeInSight(shown).contains(named), qPrintable(bonNoticeInSight(shown)));
        QVERIFY(shown->isVisible());
        shown->close();
    }

    void bonByEnter_data()
    {
        QTest::addColumn<QString>("bon");
        QTest::addColumn<int>("lines");
        QTest::newRow("a bon of two lines") << "5551" << 2;
        QTest::newRow("no such bon") << "7777" << 0;
        QTest::newRow("a product's code, not a bon") << "222" << 0;
    }

    // On the second counter, the bon typed and Enter at once (a scanner's pace, the counter's
    // lines not yet there): Enter lists the bon's lines, or says there is no such bon.
    void bonByEnter()
    {
        QFETCH(QString, bon);
        QFETCH(int, lines);
        m_peer.serveRead("vessale.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        enter3 counter;
        counter.findChild<QToolButton*>("retourDate")->click();
        auto* entry = counter.findChild<QDialog*>("bonEntry");
        QVERIFY(entry);
        auto* field = entry->findChild<QLineEdit*>("returnField");
        QTest::keyClicks(field, bon);
        QTest::keyClick(field, Qt::Key_Return);
        if (lines > 0) {
            QDialog* shown = nullptr;
            QTRY_VERIFY((shown = counter.findChild<QDialog*>("bonDialog")));
            QTRY_COMPARE(shown->findChildren<QToolButton*>("returnLine").size(), lines);
            shown->close();
            return;
        }
        QPointer<QDialog> still(entry);
        QTRY_VERIFY(still && still->findChild<QLabel*>("message")->isVisible());
        QVERIFY2(still->findChild<QLabel*>("message")->text().contains(bon),
                 qPrintable(still->findChild<QLabel*>("message")->text()));
        QVERIFY(!counter.findChild<QDialog*>("bonDialog"));
        entry->close();
    }

    // A line taken back from a bon is not offered again, on either counter: not when the bon
    // is opened again, nor when the server marks it returned already. Its refund counts once.
    void bonLineIsReturnedOnce_data()
    {
        QTest::addColumn<int>("counter");
        QTest::newRow("first counter") << int(ReturnDesk::Counter::First);
        QTest::newRow("second counter") << int(ReturnDesk::Counter::Second);
    }

    void bonLineIsReturnedOnce()
    {
        QFETCH(int, counter);
        const QList<ServerRow> kept = m_sales;
        m_sales = {soldRow("4", "7000", "1"), soldRow("5", "7000", "0"), soldRow("6", "7000", "0")};
        auto made = desk(ReturnDesk::Counter(counter));
        const auto openBon = [&]() -> QDialog* {
            made->openBon();
            QTest::keyClicks(fieldOf(*made), "7000");
            return made->dialog() && made->dialog()->objectName() == "bonDialog" ? made->dialog()
                                                                                 : nullptr;
        };
        QDialog* bon = openBon();
        QVERIFY(bon);
        // Not the line the server marks returned.
        QTRY_COMPARE(bon->findChildren<QToolButton*>("returnLine").size(), 2);
        QList<QToolButton*> offered = bon->findChildren<QToolButton*>("returnLine");
        QSignalSpy returned(made.get(), &ReturnDesk::lineReturned);
        offered.first()->click();
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), "5");
        // What was taken back and what to hand back, in sight in the list.
        QTRY_VERIFY2(bonNoticeInSight(bon).contains(u"Retourné : Stylo × 1"),
                     qPrintable(bonNoticeInSight(bon)));
        QVERIFY(bonNoticeInSight(bon).contains(u"À rendre"));
        bon->close();

        bon = openBon();
        QVERIFY(bon);
        offered = bon->findChildren<QToolButton*>("returnLine");
        QTRY_COMPARE(bon->findChildren<QToolButton*>("returnLine").size(), 1);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1); // one return line
        bon->close();
        m_sales = kept;
    }

    // The second counter's first return: its desk asks for the sale lines when the dialog
    // opens, and a barcode typed before they arrive is looked up once they have.
    void firstReturnWaitsForTheLines()
    {
        m_peer.serveRead("vessale.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        enter3 counter;
        QVERIFY(QTest::qWaitFor([&] { return counter.sales().size() == 3; }, 5000));
        m_peer.clearRequests();
        QTest::keyClick(counter.scanField(), Qt::Key_F3);
        QVERIFY(counter.returnDesk()->returnLines().isEmpty()); // on their way
        QLineEdit* field = fieldOf(*counter.returnDesk());
        QVERIFY(field);
        QSignalSpy returned(counter.returnDesk(), &ReturnDesk::lineReturned);
        QTest::keyClicks(field, "222");
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), "3");
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
    }

    // The second counter's F3 lists the open lines of a code sold on credit and for cash;
    // the seller clicks the one brought back, and only that one is taken back.
    void differingLinesAreChosenByAClick()
    {
        m_peer.serveRead("vessale.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        const QList<QJsonObject> before{sold("1", "111", "2", "5551"),
                                        sold("2", "111", "1", "5551"),
                                        sold("3", "222", "1", "6000")};
        QJsonObject credit = sold("8", "444", "1", "7001");
        credit.insert("cridi", "1200");
        m_peer.serveRead(
            "venteh.php",
            Fixture{200,
                    jsonArray(before + QList<QJsonObject>{sold("7", "444", "1", "7000"), credit})});
        const auto restore = qScopeGuard([&] {
            m_peer.serveRead("venteh.php", Fixture{200, jsonArray(before)});
        });
        enter3 counter;
        QVERIFY(QTest::qWaitFor([&] { return counter.sales().size() == 5; }, 5000));
        m_peer.clearRequests();
        QTest::keyClick(counter.scanField(), Qt::Key_F3);
        QLineEdit* field = fieldOf(*counter.returnDesk());
        QVERIFY(field);
        QSignalSpy returned(counter.returnDesk(), &ReturnDesk::lineReturned);
        QTest::keyClicks(field, "444");
        QTest::keyClick(field, Qt::Key_Return);
        QDialog* pick = nullptr;
        QTRY_VERIFY(counter.returnDesk()->dialog() &&
                    (pick = counter.returnDesk()->dialog()->findChild<QDialog*>("returnPick")));
        auto* list = pick->findChild<QListWidget*>("returnChoices");
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        // In the screen's language (Arabic here): on credit, then cash and what it brought in.
        QVERIFY2(list->item(0)->text().contains(u"دين"), qPrintable(list->item(0)->text()));
        QVERIFY2(list->item(1)->text().contains(u"نقدا، مدفوع 1200 دج"),
                 qPrintable(list->item(1)->text()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), "7");
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/retour.php").value(0), "nom"), "7");
    }

    void oneLoadAtATimeOneWaiting()
    {
        auto made = desk();
        int done = 0;
        for (int i = 0; i < 6; ++i)
            made->gedata2([&done] { ++done; });
        QTRY_COMPARE(done, 6);
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), 2);
    }
};

QTEST_MAIN(TestReturnsSecond)
#include "tst_returnssecond.moc"
