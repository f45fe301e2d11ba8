#include "counter/enter3.h"
#include "counter/returns.h"
#include "counterfixtures.h"
#include "recordingpeer.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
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

QLineEdit* fieldOf(const ReturnDesk& desk)
{
    return desk.dialog() ? desk.dialog()->findChild<QLineEdit*>("returnField") : nullptr;
}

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

    std::unique_ptr<ReturnDesk> desk()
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
        auto made = std::make_unique<ReturnDesk>(std::move(host), ReturnDesk::Counter::Second);
        made->gedata2();
        made->getlistcridi();
        if (!QTest::qWaitFor([&] { return !made->returnLines().isEmpty() && !made->creditRows().isEmpty(); }))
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
        QTest::newRow("Retour un  produit") << int(returns::Quantity::One) << "2";
        QTest::newRow("F3") << int(returns::Quantity::Any) << "1";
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
        QCOMPARE(bon->findChildren<QToolButton*>("returnLine").size(), 2);
        bon->close();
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
