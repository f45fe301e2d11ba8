#include "pdfcheck.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "recordingpeer.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/filterlist.h"
#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "shell/recall.h"
#include "shell/todaypanel.h"
#include "shell/vent.h"
#include "testenv.h"
#include "widgets/language.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

const QByteArray kBase = "/v1/projects/shop-test/databases/(default)/documents";

ServerRow line(const QString& idd, const QString& nom, const QString& prixt,
               const QString& numbon = "7")
{
    return ServerRow{{"idd", idd},          {"nomproduit", nom}, {"prixt", prixt},
                     {"qt", "1"},           {"verssement", "0"}, {"cridi", "0"},
                     {"user", "lina"},      {"numbon", numbon},  {"codebar", "61" + idd},
                     {"date", "2026-12-14"}};
}

QStringList names(const QList<ServerRow>& rows)
{
    QStringList out;
    for (const ServerRow& row : rows)
        out << row.value(u"nomproduit");
    return out;
}

const QByteArray kDayLines = R"([
  {"idd": "1", "nomproduit": "abc shampoo", "prixt": "150", "qt": "1", "cridi": "0", "taille": "M", "numbon": "7"},
  {"idd": "2", "nomproduit": "Savon", "prixt": "1500", "qt": "1", "cridi": "0", "taille": "L", "numbon": "7"},
  {"idd": "3", "nomproduit": "Gel ABC", "prixt": "90", "qt": "2", "cridi": "0", "taille": "S", "numbon": "8"}
])";

const QByteArray kCloudDay =
    R"([{"document": {"name": "projects/shop-test/databases/(default)/documents/vente/d1",
                      "fields": {"nomproduit": {"stringValue": "Câble"}, "prixt": {"stringValue": "300"},
                                 "unm": {"integerValue": "4052160"}}}}])";

} // namespace

class TestTodaySales : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;

    // A panel over the loaded day.
    struct Day {
        TodaySales sales{QStringLiteral("0550")};
        QWidget home;
        TodayPanel panel{sales, Language::french(), Qt::red, {}, &home};
    };

    void load(Day& day)
    {
        day.panel.open();
        QTRY_COMPARE(day.sales.venteau().size(), 3);
        QTRY_VERIFY(day.sales.cloudAnswered());
    }

private slots:
    void initTestCase()
    {
        shop::testing::usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        shop::testing::pointServerAt(m_peer.baseUrl());
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
    }

    void init()
    {
        m_peer.clearRequests();
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, kDayLines});
        m_peer.serve("POST", kBase + ":runQuery", Fixture{200, kCloudDay});
        m_peer.serve("DELETE", kBase + "/vente/d1", Fixture{200, "{}"});
        m_peer.serveWrite(QStringLiteral("retour.php"), Fixture{200, {}});
    }

    void filterList_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("ABC on nomproduit") << "nomproduit"
                                           << "ABC" << QStringList{"abc shampoo", "Gel ABC"};
        QTest::newRow("15 on prixt") << "prixt"
                                     << "15" << QStringList{"abc shampoo", "Savon"};
        QTest::newRow("empty keeps all")
            << "prixt"
            << "" << QStringList{"abc shampoo", "Savon", "Gel ABC", "sans prix"};
        QTest::newRow("no match") << "nomproduit"
                                  << "zz" << QStringList{};
        QTest::newRow("row lacking the key")
            << "prixt"
            << "0" << QStringList{"abc shampoo", "Savon", "Gel ABC"};
    }

    void filterList()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        const QList<ServerRow> rows{line("1", "abc shampoo", "150"), line("2", "Savon", "1500"),
                                    line("3", "Gel ABC", "90"),
                                    ServerRow{{"nomproduit", "sans prix"}}};
        QCOMPARE(names(filter_list(rows, key, text)), kept);
    }

    // Choosing a key changes nothing until the text changes; reopening shows the whole day
    // under "nomproduit".
    void searchKeyAndReopen()
    {
        Day day;
        load(day);
        day.panel.searchField()->setText(QStringLiteral("15"));
        QCOMPARE(day.panel.offlineList()->rowCount(), 0);
        day.panel.keyBox()->textActivated(QStringLiteral("prixt"));
        QCOMPARE(day.panel.offlineList()->rowCount(), 0);
        day.panel.searchField()->setText(QStringLiteral("150"));
        QCOMPARE(names(day.sales.fil()), (QStringList{"abc shampoo", "Savon"}));
        QCOMPARE(day.panel.offlineList()->rowCount(), 2);
        day.panel.open();
        QCOMPARE(day.sales.searchKey(), QStringLiteral("nomproduit"));
        QVERIFY(day.panel.searchField()->text().isEmpty());
        QCOMPARE(day.panel.offlineList()->rowCount(), 3);
        QCOMPARE(day.panel.onlineList()->rowCount(), 1);
    }

    // Loads run one at a time: asked again meanwhile, each runs once more after its answer.
    void loadsQueueOne()
    {
        TodaySales sales(QStringLiteral("0550"));
        // A first load answered whole: a read an earlier case left on its way (which a new
        // load would join rather than send again) has ended by then.
        sales.refresh();
        QTRY_COMPARE(sales.venteau().size(), 3);
        QTRY_VERIFY(sales.cloudAnswered());
        m_peer.clearRequests();
        for (int i = 0; i < 5; ++i)
            sales.refresh();
        QVERIFY(m_peer.waitForRequests(4));
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/vent.php").size(), 2);
        QCOMPARE(m_peer.requestsTo(QByteArray(kBase + ":runQuery")).size(), 2);
    }

    // The home asks both lists when it opens and again at each redraw of its clock, the query
    // naming the shop's phone and today.
    void homeRefreshesAtEachMinute()
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 10)));
        PreferenceStore::instance().setText(QLatin1String(keys::telephone), QStringLiteral("0550"));
        QTest::qWait(100);
        m_peer.clearRequests();
        {
            MyHomePage home;
            QTRY_COMPARE(m_peer.requestsTo("/torvane/vent.php").size(), 1);
            Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 50)));
            home.tick(); // same minute: no redraw
            Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 6, 0)));
            home.tick();
            QTRY_COMPARE(m_peer.requestsTo("/torvane/vent.php").size(), 2);
            QTRY_COMPARE(m_peer.requestsTo(QByteArray(kBase + ":runQuery")).size(), 2);
            const QByteArray query =
                m_peer.requestsTo(QByteArray(kBase + ":runQuery")).first().body;
            QVERIFY(query.contains("\"0550\""));
            QVERIFY(query.contains("\"2026-03-05\""));
            QTest::qWait(50);
        }
        Clock::reset();
    }

    // The app bar's actions open the drawer and the recall's entry dialog.
    void appBarOpensDrawerAndRecall()
    {
        MyHomePage home;
        QVERIFY(!home.todayPanel()->isVisibleTo(&home));
        home.appBar()->place(HomeAppBar::TodaySales)->click();
        QVERIFY(home.todayPanel()->isVisibleTo(&home));
        home.appBar()->place(HomeAppBar::Recall)->click();
        QVERIFY(home.recall()->entryDialog());
        QTest::qWait(50);
    }

    // The drawer as a person works it: Escape closes it, and a section opens from a tap on its
    // title, which stands at the start of the line (the right, in Arabic).
    void drawerKeysAndSections_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << "Francer";
        QTest::newRow("Arabic") << "arabe";
    }

    void drawerKeysAndSections()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText(QLatin1String(keys::langage), langage);
        MyHomePage home;
        home.resize(1366, 768);
        home.show();
        home.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&home));
        const bool arabic = langage == "arabe";
        for (QToolButton* section :
             {home.todayPanel()->onlineSection(), home.todayPanel()->offlineSection()}) {
            home.openTodayPanel();
            QTRY_VERIFY(home.todayPanel()->isVisible());
            // The title's ink lies at the start of the row, beside its icon.
            const QImage look = section->grab().toImage();
            const QRgb ground = look.pixel(look.width() / 2, 1);
            int start = 0, end = 0;
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x)
                    if (look.pixel(x, y) != ground)
                        ((x < look.width() / 2) != arabic ? start : end)++;
            QVERIFY2(start > 0 && end == 0, qPrintable(QString("%1 / %2").arg(start).arg(end)));
            // A tap on the title, a little in from the start of the line.
            const int x = arabic ? section->width() - 30 : 30;
            QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(x, section->height() / 2));
            QVERIFY(section->isChecked());
            // Escape, as the system delivers it to the window with the keyboard.
            QVERIFY(QGuiApplication::focusWindow());
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
            QTRY_VERIFY(!home.todayPanel()->isVisible());
        }
        PreferenceStore::instance().setText(QLatin1String(keys::langage), "Francer");
    }

    void reprintFromDrawer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reloads");
        QTest::newRow("clothing shop") << "vetement" << 1;
        QTest::newRow("general shop") << "" << 0;
    }

    // The print button of a line prints its purchase again; in a clothing shop the home then
    // reloads its sale lines for the alert counts, once the print dialog has closed.
    void reprintFromDrawer()
    {
        QFETCH(QString, kind);
        QFETCH(int, reloads);
        QTemporaryDir dir;
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(dir.filePath(QStringLiteral("logo.png"))));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::typedeboutique), kind);
        store.setText(QLatin1String(keys::boutique), QStringLiteral("Chez Lina"));
        store.setText(QLatin1String(keys::logo), dir.filePath(QStringLiteral("logo.png")));
        store.setText(QLatin1String(keys::facebook), QStringLiteral("https://chez-lina.example"));
        m_peer.serveRead(QStringLiteral("venteh.php"), Fixture{200, "[]"});
        m_peer.serveRead(QStringLiteral("vessale.php"), Fixture{200, "[]"});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, "[]"});
        RecordingPrintService printer;
        MyHomePage home;
        QTRY_COMPARE(home.todaySales()->venteau().size(), 3);
        home.openTodayPanel();
        QTest::qWait(200); // the home's own loads
        m_peer.clearRequests();
        home.todayPanel()
            ->offlineList()
            ->cellWidget(0, 6)
            ->findChild<QToolButton*>(QStringLiteral("print"))
            ->click();
        QTRY_COMPARE(printer.requests().size(), 1);
        QCOMPARE(printer.requests().first().documents.size(), 1);
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), 0);
        printer.finish(PrintService::Outcome::Abandoned);
        QTest::qWait(200);
        QCOMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), reloads);
        store.setText(QLatin1String(keys::typedeboutique), QString());
    }

    void reprintIsTheRecalledBon_data()
    {
        QTest::addColumn<QString>("bon");
        QTest::addColumn<QString>("link"); // the shop's facebook link
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("a product taken back")
            << "9"
            << "https://chez-lina.example" << QStringList{"Stylo 250 1 250", "total:250.0 DA"}
            << QStringList{"Cahier"};
        QTest::newRow("credit paid in part")
            << "10"
            << "https://chez-lina.example"
            << QStringList{"Telephone X10 22000 2 44000", "total:44000.0 DA", "Crédit:39000.0 DA",
                           "verrsement:5000.0 DA"}
            << QStringList{};
        QTest::newRow("shop without a link")
            << "9"
            << "" << QStringList{"Stylo 250 1 250", "total:250.0 DA"} << QStringList{};
    }

    // The print button of the today's panel prints the purchase exactly as the home's recall
    // shows it: the products kept, their total, and what its credit rows still owe; a shop
    // that never gave a link prints too.
    void reprintIsTheRecalledBon()
    {
        QFETCH(QString, bon);
        QFETCH(QString, link);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, absent);
        const QByteArray day = R"json([
  {"idd": "1", "nomproduit": "Stylo", "prixt": "250", "qt": "1", "cridi": "0", "verssement": "0", "retour": "0", "numbon": "9", "codebar": "61", "taille": "null", "user": "lina"},
  {"idd": "2", "nomproduit": "Cahier", "prixt": "100", "qt": "1", "cridi": "0", "verssement": "0", "retour": "100", "numbon": "9", "codebar": "62", "taille": "null", "user": "lina"},
  {"idd": "3", "nomproduit": "Telephone X10", "prixt": "22000", "qt": "2", "cridi": "0", "verssement": "5000", "retour": "0", "numbon": "10", "codebar": "63", "taille": "null", "user": "lina"}
])json";
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, day});
        m_peer.serveRead(QStringLiteral("venteh.php"), Fixture{200, day});
        m_peer.serveRead(QStringLiteral("vessale.php"), Fixture{200, "[]"});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, R"json([
  {"id": "4", "numbon": "10", "nom": "Sami", "telephone": "Sami", "nomproduit": "Telephone X10", "prixt": "44000", "cridii": "5000", "qt": "2"}
])json"});
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::typedeboutique), QString());
        store.setText(QLatin1String(keys::boutique), QStringLiteral("Chez Lina"));
        store.setText(QLatin1String(keys::logo), QString());
        store.setText(QLatin1String(keys::facebook), link);
        RecordingPrintService printer;
        QuestionSeam::clearAsked();
        MyHomePage home;
        QTRY_COMPARE(home.todaySales()->venteau().size(), 3);

        // What the home's recall shows of that bon.
        home.appBar()->place(HomeAppBar::Recall)->click();
        QTRY_COMPARE(home.recall()->ventelist2().size(), 3);
        QTRY_COMPARE(home.recall()->cridilist().size(), 1);
        QTest::keyClicks(
            home.recall()->entryDialog()->findChild<QLineEdit*>(QStringLiteral("bonCode")), bon);
        QTRY_VERIFY(home.recall()->ticketDialog());
        const double total = home.recall()->last().total;
        const double owed = home.recall()->last().credit;
        home.recall()->ticketDialog()->findChild<QPushButton*>(QStringLiteral("ok"))->click();

        home.appBar()->place(HomeAppBar::TodaySales)->click();
        home.todayPanel()->offlineSection()->click();
        QTableWidget* list = home.todayPanel()->offlineList();
        QTRY_COMPARE(list->rowCount(), 3);
        const int row = bon == "9" ? 0 : 2;
        list->cellWidget(row, 6)->findChild<QToolButton*>(QStringLiteral("print"))->click();
        QTRY_COMPARE(printer.requests().size(), 1);
        QVERIFY2(printer.requests().first().errors.isEmpty(),
                 qPrintable(printer.requests().first().errors.join(u'\n')));
        const QString text = shop::testing::pdfText(printer.lastDocument()).simplified();
        for (const QString& expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in " + text));
        for (const QString& unexpected : absent)
            QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + u" in " + text));
        QVERIFY2(text.contains(u"total:" + QString::number(total, 'f', 1) + u" DA"),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Cr.dit:") +
                                                  QString::number(owed, 'f', 1) + u" DA")),
                 qPrintable(text));
        printer.finish(PrintService::Outcome::Printed);
        QVERIFY(QuestionSeam::asked().isEmpty());
        store.setText(QLatin1String(keys::facebook), QString());
    }

    void paymentLineIsNotTakenBack_data()
    {
        QTest::addColumn<QString>("credit"); // the credit row the payment line names
        QTest::addColumn<QString>("etat");   // that row's state on the server
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("untold");
        QTest::newRow("open row") << "4"
                                  << ""
                                  << "chegement de Crèdit"
                                  << "rendu";
        QTest::newRow("row closed by its line's return") << "4"
                                                         << "rendu"
                                                         << "déjà été rendu au client"
                                                         << "chegement";
        QTest::newRow("line naming no row") << ""
                                            << "rendu"
                                            << "chegement de Crèdit"
                                            << "rendu";
    }
    // A credit payment recorded from the credit screen is no product: the panel cannot take
    // it back, says so, and keeps the row. It sends the seller to the credit screen's
    // "chegement de Crèdit" only while the payment's row is open there: a row its line's
    // return closed takes no change, and the payment went back with that return.
    void paymentLineIsNotTakenBack()
    {
        QFETCH(QString, credit);
        QFETCH(QString, etat);
        QFETCH(QString, told);
        QFETCH(QString, untold);
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, QStringLiteral(R"json([
  {"idd": "5", "id": "Verrsement", "nomproduit": "Verrsement", "prixt": "0", "qt": "0", "cridi": "0", "verssement": "3000", "retour": "0", "numbon": "0012457545421", "codebar": " 0", "user": "lina", "credit": "%1"},
  {"idd": "6", "nomproduit": "Stylo", "prixt": "250", "qt": "1", "cridi": "0", "verssement": "0", "retour": "0", "numbon": "9", "codebar": "61", "user": "lina"}
])json")
                                                                      .arg(credit)
                                                                      .toUtf8()});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, QStringLiteral(R"json([
  {"id": "3", "numbon": "8", "nom": "Sami", "telephone": "Sami", "nomproduit": "Jean", "prixt": "3000", "cridii": "0", "qt": "1", "etat": ""},
  {"id": "4", "numbon": "10", "nom": "Sami", "telephone": "Sami", "nomproduit": "Telephone X10", "prixt": "8000", "cridii": "8000", "qt": "1", "prixi": "44000", "rendu": "8000", "etat": "%1"}
])json")
                                                                       .arg(etat)
                                                                       .toUtf8()});
        TodaySales sales{QStringLiteral("0550")};
        QWidget home;
        TodayPanel panel{sales, Language::french(), Qt::red, {}, &home};
        panel.open();
        QTRY_COMPARE(sales.venteau().size(), 2);
        panel.open(); // the day as loaded
        panel.offlineSection()->click();
        m_peer.clearRequests();
        QTableWidget* list = panel.offlineList();
        QTRY_COMPARE(list->rowCount(), 2);
        QToolButton* clear =
            list->cellWidget(0, 6)->findChild<QToolButton*>(QStringLiteral("return"));
        QVERIFY(clear->isEnabled());
        clear->click();
        QTRY_VERIFY(panel.message()->isVisibleTo(&panel));
        QTRY_VERIFY2(panel.message()->text().contains(told), qPrintable(panel.message()->text()));
        QVERIFY2(!panel.message()->text().contains(untold), qPrintable(panel.message()->text()));
        QVERIFY(m_peer.requestsTo("/torvane/retour.php").isEmpty());
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QCOMPARE(names(sales.venteau()), (QStringList{"Verrsement", "Stylo"}));
        QCOMPARE(list->rowCount(), 2);
    }

    // "Créd" is what each line left on credit: all of it for a line sold on credit with
    // nothing paid (its `cridi` holds one piece's price), the rest after the counter's
    // payment for one paid in part (its `cridi` holds 0); nothing for a cash sale, a credit
    // payment or a return line.
    void creditColumnShowsWhatTheLineLeftOnCredit()
    {
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, R"json([
  {"idd": "1", "nomproduit": "Stylo", "prixt": "250", "qt": "1", "cridi": "0", "verssement": "0", "retour": "0", "numbon": "9", "codebar": "61", "user": "lina"},
  {"idd": "2", "nomproduit": "Jean", "prixt": "1500", "qt": "2", "cridi": "1500", "verssement": "0", "retour": "0", "numbon": "10", "codebar": "62", "user": "lina"},
  {"idd": "3", "nomproduit": "Telephone X10", "prixt": "22000", "qt": "2", "cridi": "0", "verssement": "5000", "retour": "0", "numbon": "11", "codebar": "63", "user": "lina"},
  {"idd": "4", "id": "Verrsement", "nomproduit": "Verrsement", "prixt": "0", "qt": "0", "cridi": "0", "verssement": "3000", "retour": "0", "numbon": "0012457545421", "codebar": " 0", "user": "lina"},
  {"idd": "5", "nomproduit": "Montre(R)", "prixt": "1000", "qt": "1", "cridi": "0", "verssement": "400", "retour": "1000", "numbon": "64", "codebar": "64", "user": "lina"}
])json"});
        TodaySales sales{QStringLiteral("0550")};
        QWidget home;
        TodayPanel panel{sales, Language::french(), Qt::red, {}, &home};
        panel.open();
        QTRY_COMPARE(sales.venteau().size(), 5);
        panel.open();
        panel.offlineSection()->click();
        QTableWidget* list = panel.offlineList();
        QTRY_COMPARE(list->rowCount(), 5);
        QCOMPARE(list->horizontalHeaderItem(3)->text(), QStringLiteral("Créd"));
        QStringList shown;
        for (int row = 0; row < list->rowCount(); ++row)
            shown << list->item(row, 3)->text();
        QCOMPARE(shown, (QStringList{"0", "3000", "39000", "0", "0"}));
    }

    // "Créd" says what a line's client owes on it now: the payments made on its credit row
    // since the sale come off. A clothing line shows its size, and a take-back the panel
    // refuses (a credit payment) shows greyed.
    void creditColumnFollowsPaymentsAndLinesShowTheirSize()
    {
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, R"json([
  {"idd": "1", "nomproduit": "Robe", "taille": "M", "prixt": "22000", "qt": "2", "cridi": "0", "verssement": "5000", "retour": "0", "numbon": "11", "codebar": "63", "user": "lina"},
  {"idd": "2", "nomproduit": "Robe", "taille": "L", "prixt": "22000", "qt": "1", "cridi": "22000", "verssement": "0", "retour": "0", "numbon": "12", "codebar": "63", "user": "lina"},
  {"idd": "3", "id": "Verrsement", "nomproduit": "Verrsement", "prixt": "0", "qt": "0", "cridi": "0", "verssement": "10000", "retour": "0", "numbon": "0012457545421", "codebar": " 0", "user": "lina", "credit": "7"}
])json"});
        m_peer.serveRead(QStringLiteral("crid1.php"), Fixture{200, R"json([
  {"id": "7", "numbon": "11", "codebar": "63", "taille": "M", "nom": "Sami", "telephone": "Sami", "nomproduit": "Robe", "prixt": "44000", "cridii": "15000", "qt": "2", "etat": ""}
])json"});
        Day day;
        load(day);
        day.panel.offlineSection()->click();
        QTableWidget* list = day.panel.offlineList();
        QTRY_COMPARE(list->rowCount(), 3);
        const auto column = [list](int c) {
            QStringList shown;
            for (int row = 0; row < list->rowCount(); ++row)
                shown << list->item(row, c)->text();
            return shown;
        };
        QTRY_COMPARE(column(3), (QStringList{"29000", "22000", "0"}));
        const QStringList names = column(0);
        QVERIFY2(names[0].startsWith("Robe") && names[0].endsWith("M"), qPrintable(names[0]));
        QVERIFY2(names[1].startsWith("Robe") && names[1].endsWith("L"), qPrintable(names[1]));
        // The most coloured pixel of a row's take-back icon.
        const auto saturation = [list](int row) {
            const QToolButton* button =
                list->cellWidget(row, 6)->findChild<QToolButton*>(QStringLiteral("return"));
            const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
            int most = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (const QColor c = icon.pixelColor(x, y); c.alpha() > 128)
                        most = std::max(most, c.hslSaturation());
            return most;
        };
        QVERIFY2(saturation(0) > 150, "the take-back of a sale is not red");
        QVERIFY2(saturation(2) < 30, "the refused take-back of a payment is not greyed");
    }

    // A product already taken back, and the line that recorded it, offer no second return.
    void takenBackLinesAreNotOfferedAgain()
    {
        m_peer.serveRead(QStringLiteral("vent.php"), Fixture{200, R"json([
  {"idd": "1", "nomproduit": "abc shampoo", "prixt": "150", "qt": "1", "retour": "150", "numbon": "7", "codebar": "611"},
  {"idd": "2", "nomproduit": "abc shampoo(R)", "prixt": "150", "qt": "1", "retour": "150", "numbon": "611", "codebar": "611"},
  {"idd": "3", "nomproduit": "Gel ABC", "prixt": "90", "qt": "2", "retour": "0", "numbon": "8", "codebar": "613"}
])json"});
        Day day;
        load(day);
        day.panel.searchField()->setText(QStringLiteral("a"));
        QTableWidget* list = day.panel.offlineList();
        QTRY_COMPARE(list->rowCount(), 3);
        QList<bool> offered;
        for (int row = 0; row < 3; ++row)
            offered << list->cellWidget(row, 6)
                           ->findChild<QToolButton*>(QStringLiteral("return"))
                           ->isEnabled();
        QCOMPARE(offered, (QList<bool>{false, false, true}));
    }

    // A return post without an answer may be stored: the panel says the return is being
    // checked, never that it was not recorded, keeps the line from being taken back again
    // meanwhile, and takes it back by itself once the server answers.
    void aReturnWithoutAnswerIsChecked()
    {
        using namespace std::chrono_literals;
        LocalServer::setTransferTimeouts(30s, 200ms);
        setWriteCheckPace(50ms, 40);
        Fixture never{200, {}};
        never.stuck = true;
        m_peer.serveNext("POST", "/torvane/retour.php", never);
        Day day;
        load(day);
        day.panel.searchField()->setText(QStringLiteral("a"));
        QTableWidget* list = day.panel.offlineList();
        const auto returnButton = [&] {
            return list->cellWidget(1, 6)->findChild<QToolButton*>(QStringLiteral("return"));
        };
        returnButton()->click();
        QTRY_VERIFY(day.panel.message()->text().startsWith(u"Retour en cours de vérification"));
        QVERIFY(!returnButton()->isEnabled());
        QTRY_COMPARE(names(day.sales.venteau()), (QStringList{"abc shampoo", "Gel ABC"}));
        QCOMPARE(m_peer.requestsTo("/torvane/retour.php").size(), 2);
        QVERIFY(!day.panel.message()->text().contains(u"non enregistré"));
        LocalServer::setTransferTimeouts(30s, 5s);
        setWriteCheckPace(1000ms, 6);
    }

    // Another till took the line back since the panel read the day: the server refuses the
    // mark, the seller is told so in the panel's language, and the line is no longer offered.
    void aLineTakenBackElsewhereLeavesTheLists()
    {
        m_peer.serveWrite(QStringLiteral("retour.php"), Fixture{409, {}});
        m_peer.serveRead(QStringLiteral("venteh.php"), Fixture{200, R"json([
  {"idd": "2", "nomproduit": "Savon", "prixt": "1500", "qt": "1", "retour": "1500", "numbon": "7", "codebar": "612"}
])json"});
        Day day;
        load(day);
        day.panel.searchField()->setText(QStringLiteral("a"));
        day.panel.offlineList()->cellWidget(1, 6)->findChild<QToolButton*>("return")->click();
        QTRY_VERIFY2(day.panel.message()->text().contains(u"Déjà retourné"),
                     qPrintable(day.panel.message()->text()));
        QTRY_COMPARE(names(day.sales.fil()), (QStringList{"abc shampoo", "Gel ABC"}));
        QCOMPARE(names(day.sales.venteau()), (QStringList{"abc shampoo", "Gel ABC"}));
        QCOMPARE(m_peer.requestsTo("/torvane/retour.php").size(), 1);
    }

    void returns_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("status");
        QTest::newRow("offline, posted") << false << 200;
        QTest::newRow("offline, refused") << false << 500;
        QTest::newRow("online, posted") << true << 200;
        QTest::newRow("online, refused") << true << 500;
    }

    // A return posts the local line's idd or the cloud copy's unm; only a post that succeeded
    // takes the line off the lists or deletes the cloud copy.
    void returns()
    {
        QFETCH(bool, online);
        QFETCH(int, status);
        m_peer.serveWrite(QStringLiteral("retour.php"), Fixture{status, {}});
        Day day;
        load(day);
        day.panel.searchField()->setText(QStringLiteral("a")); // a search is on
        QCOMPARE(day.sales.fil().size(), 3);
        m_peer.clearRequests();
        QTableWidget* list = online ? day.panel.onlineList() : day.panel.offlineList();
        const auto returnButton = [&] {
            QWidget* cell = online ? list->cellWidget(0, 1) : list->cellWidget(1, 6);
            auto* button = qobject_cast<QToolButton*>(cell);
            return button ? button : cell->findChild<QToolButton*>(QStringLiteral("return"));
        };
        returnButton()->click();
        // While the post is on its way the line cannot be returned again.
        QVERIFY(!returnButton()->isEnabled());
        QVERIFY(m_peer.waitForRequests(1));
        QTest::qWait(100);
        const QList<shop::testing::RecordedRequest> posts =
            m_peer.requestsTo("/torvane/retour.php");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(shop::testing::formValue(posts.first(), QStringLiteral("nom")),
                 online ? QStringLiteral("4052160") : QStringLiteral("2"));
        const bool ok = status < 400;
        QCOMPARE(m_peer.requestsTo(QByteArray(kBase + "/vente/d1")).size(), online && ok ? 1 : 0);
        if (online && ok)
            QTRY_COMPARE(m_peer.requestsTo(QByteArray(kBase + ":runQuery")).size(), 1);
        const QStringList day3{"abc shampoo", "Savon", "Gel ABC"};
        const QStringList left = !online && ok ? QStringList{"abc shampoo", "Gel ABC"} : day3;
        QCOMPARE(names(day.sales.fil()), left);
        QCOMPARE(names(day.sales.venteau()), left);
        // A refusal says so; a local line taken back says what to hand back.
        QCOMPARE(day.panel.message()->isVisibleTo(&day.panel), !ok || !online);
        if (ok && !online)
            QVERIFY2(day.panel.message()->text().contains(u"À rendre"),
                     qPrintable(day.panel.message()->text()));
    }
};

QTEST_MAIN(TestTodaySales)
#include "tst_todaysales.moc"
