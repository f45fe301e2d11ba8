/*
 * Drives the stock screen through its widgets against RecordingPeer, a local HTTP peer that serves
 * fixed replies and records every request. initTestCase points the server at the peer, serves the
 * lot and sale-line JSON for the read scripts and "ok" for the write scripts, and keeps
 * preferences in a temporary file. Each test opens a fresh screen and acts through fields, menus,
 * dialogs and preset QuestionSeam answers. It then checks the listed lots, the card figures and
 * the posted scripts in order. init clears the recorded requests and asked questions so each test
 * sees only its own. The helpers open the screen, search barcode 613 or list one day through the
 * date dialogs.
 */
#include "menupick.h"
#include "platform/questionseam.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stock/stock.h"
#include "stock/stockwidgets.h"
#include "stockfixtures.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/listtable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace shop;
using namespace shop::testing;

namespace {

// The lot's id is "L" plus idd, which is what the sale lines refer to. mois and anne are the first
// 7 and 4 characters of the day, the keys the month and year filters compare.
QJsonObject lot(const QString& idd, const QString& codebar, const QString& prixg,
                const QString& etat, const QString& qtac, const QString& day = "2026-12-14")
{
    QJsonObject row = lotRow(idd, codebar, prixg, "10", etat);
    row["id"] = QString("L" + idd);
    row["prixt"] = "200";
    row["qtac"] = qtac;
    row["time"] = day;
    row["mois"] = QString(day.left(7));
    row["anne"] = QString(day.left(4));
    return row;
}

QJsonObject line(const QString& id, const QString& qt, const QString& retour)
{
    // Every sale line is for barcode 613, sold at 250 with a margin of 50.
    QJsonObject row = saleRow("613", qt, "treu", retour);
    row["id"] = id;
    row["prixt"] = "250";
    row["prixbene"] = "50";
    row["prixbene2"] = "40";
    return row;
}

// A lot whose sale price and stock do not read as numbers.
QJsonObject unreadableLot()
{
    QJsonObject row = lot("8", "88", "10", "treu", "1", "2025-05-05");
    row["prixt"] = "n/a";
    row["stock"] = "?";
    return row;
}

// Collects each row's idd, so lists compare as short id lists.
QStringList idds(const QList<ServerRow>& rows)
{
    QStringList list;
    for (const ServerRow& row : rows)
        list << row.value(u"idd");
    return list;
}

} // namespace

class TestStock : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Shared by all tests; its fixtures stay served for the whole case and only its recorded
    // requests are cleared.
    RecordingPeer m_peer;

    std::unique_ptr<stock> open()
    {
        auto screen = std::make_unique<stock>();
        // A slow load only warns, so the test's own checks report what is missing.
        if (!QTest::qWaitFor([&] { return screen->listsLoaded(); }))
            qWarning("the stock screen did not load");
        return screen;
    }

    // The screen with the lots of 613 listed (1 and 2 off, 3 on) and no request recorded.
    std::unique_ptr<stock> openAndSearch()
    {
        auto screen = open();
        // The opening's last read answered, so no read of it comes in after the clearing.
        if (!QTest::qWaitFor([&] { return !screen->wholeStock().isEmpty(); }))
            qWarning("the stock screen's lots did not arrive");
        // Clearing both before and after the search leaves the test only with the requests it
        // causes itself.
        m_peer.clearRequests();
        screen->barcodeField()->setText("613");
        // The search starts two reloads, and both must come back before the clearing so that none
        // lands in the test's record.
        m_peer.waitForRequests(2); // the two reloads the search started
        m_peer.clearRequests();
        return screen;
    }

    // The screen shown, as a person sees it, with the lots of one day listed through the
    // date button, the picker and "Avec jour".
    std::unique_ptr<stock> openOnDay(const QDate& day)
    {
        auto screen = open();
        screen->resize(1366, 700);
        screen->show();
        // Sizing and showing the screen lets the real mouse clicks reach the date button and the
        // radio button.
        QTest::mouseClick(screen->findChild<QPushButton*>("dateButton"), Qt::LeftButton);
        auto* picker = screen->findChild<DayPicker*>("dayPicker");
        picker->calendar()->setSelectedDate(day);
        emit picker->calendar()->clicked(day); // the day tapped in the calendar
        auto* mode = screen->findChild<QDialog*>("dateMode");
        // "mode1" is the day choice, which lists the lots of the picked day.
        QTest::mouseClick(mode->findChild<QRadioButton*>("mode1"), Qt::LeftButton);
        m_peer.clearRequests();
        return screen;
    }

    // Opens a lot's menu (its last cell) and picks the entry whose text holds `entry`.
    static void pickFromMenu(ListTable* table, int row, const QString& entry)
    {
        // The menu sits on the last column, so that column is taken from the table's model.
        testing::pickFromMenu(table, row, table->model()->columnCount() - 1, entry);
    }

    // "Modifier les paramètre" on a listed lot: a new purchase price typed and saved, the
    // sales' question answered `answer`.
    static void editPurchasePrice(stock& screen, int row, const QString& prixg, int answer)
    {
        pickFromMenu(screen.lotTable(), row, "Modifier");
        auto* edit = screen.findChild<QDialog*>("editLot");
        QVERIFY(edit);
        auto* field = edit->findChild<QLineEdit*>("prixg");
        field->clear();
        QTest::keyClicks(field, prixg);
        // The answer is set before the click because the question is asked while the click is
        // handled.
        QuestionSeam::setNextAnswer(answer);
        QTest::mouseClick(edit->findChild<QPushButton*>("modifier"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The peer must be listening before its baseUrl is given to the app, and the preference
        // file must be set before any preference is written.
        QVERIFY(m_peer.listen());
        PreferenceStore::useFile(m_dir.filePath("p.json"));
        PreferenceStore::instance().setText(keys::langage, values::francer);
        pointServerAt(m_peer.baseUrl());
        // Barcode 613 has lots 1 (100, off, qtac 4), 2 (110, off, 6) and 3 (130, on, 5), all on
        // 2026-12-14. Barcode 614 has lots 11 (off) and 12 (on) in 2025, barcode 77 has the single
        // active lot 5, and 88 has the unreadable lot. Each lot holds a stock of 10.
        const QByteArray lots = rowsJson(
            {lot("1", "613", "100", "false", "4"), lot("5", "77", "900", "treu", "2", "2026-11-02"),
             lot("2", "613", "110", "false", "6"), lot("3", "613", "130", "treu", "5"),
             unreadableLot(), lot("11", "614", "100", "false", "3", "2025-03-01"),
             lot("12", "614", "120", "treu", "4", "2025-04-01")});
        // Both read scripts serve the same lots, so the searched list and the whole stock agree.
        m_peer.serveRead("vented.php", Fixture{200, lots});
        m_peer.serveRead("stock.php", Fixture{200, lots});
        // Lot L1 has a sale of 2 and a returned sale of 5; lot L2 has one sale of 3. Lot 3 has no
        // sales.
        m_peer.serveRead("venteh.php",
                         Fixture{200, rowsJson({line("L1", "2", "0"), line("L1", "5", "1"),
                                                line("L2", "3", "0")})});
        // Every write script answers 200 "ok" unless a test queues another reply with serveNext.
        for (const char* script :
             {"modproduit.php", "edit_vente.php", "suppro.php", "modeprod.php", "modetat3.php"})
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
    }

    // Waits 300 ms so replies still on their way can arrive before the peer and the temporary
    // directory are destroyed.
    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        QuestionSeam::clearAsked();
        m_peer.clearRequests();
    }

    // A scanner types one character at a time; the whole code lists every lot of it.
    void barcodeSearchPerKeystroke()
    {
        auto screen = open();
        // All 7 lots of the fixture load, and the search type starts as "nom".
        QCOMPARE(screen->wholeStock().size(), 7);
        QCOMPARE(PreferenceStore::instance().text(keys::type_de_recherche).value_or(""), "nom");
        QTest::keyClicks(screen->barcodeField(), "61");
        // "61" matches no whole barcode, so nothing is listed until the third character.
        QVERIFY(screen->lots().isEmpty());
        QTest::keyClicks(screen->barcodeField(), "3");
        QCOMPARE(idds(screen->lots()), QStringList({"1", "2", "3"}));
        // The sum is lot 1's 4 + lot 2's 6 + lot 3's 5 = 15.
        QCOMPARE(screen->quantitySum(), 15);
        QVERIFY(screen->card(0)->figure().contains("Somme des Quantités : 15 "));
        const QAbstractItemModel* shown = screen->lotTable()->model();
        // The first cell is the state ("ON" or "OFF") followed by idd, and prices are shown with
        // two decimals and "DA".
        QCOMPARE(shown->index(2, 0).data().toString(), "ON 3");
        QCOMPARE(shown->index(0, 0).data().toString(), "OFF 1");
        QCOMPARE(shown->index(0, 1).data().toString(), " Lait 613");
        QCOMPARE(shown->index(0, 3).data().toString(), "100.00DA");
        // The whole-stock table numbers its rows from 1: row index 3 is lot 3, which is active.
        QCOMPARE(screen->wholeTable()->model()->index(3, 0).data().toString(), "4-ON");
        // Lot 1: the returned line is out.
        screen->tapLot(screen->lots().at(0));
        // Lot 1's sale of 2 counts and its returned line does not, so remaining is 10 - 2 = 8 and
        // the total is 2 × 250 = 500.
        QCOMPARE(screen->figures().sold, 2);
        QCOMPARE(screen->figures().remaining(), 8);
        QVERIFY(screen->card(2)->figure().contains("Total vendue:500.00DA"));
        // Then lot 2: its figures alone.
        screen->tapLot(screen->lots().at(1));
        // Tapping lot 2 replaces lot 1's figures: one line of 3, so 3 × 250 = 750.
        QCOMPARE(screen->figures().sold, 3);
        QCOMPARE(screen->figures().soldTotal, 750.0);
        // Emptying the field says so and keeps the list.
        screen->barcodeField()->clear();
        QVERIFY(screen->message()->isVisibleTo(screen.get()));
        QCOMPARE(screen->message()->text(), "Entez Code Bar Du Produit");
        QCOMPARE(screen->lots().size(), 3);
    }

    // A product picked by its name in the drop-down, after the field once lost the focus,
    // lists every lot of its barcode as a scan would.
    void aNamePickedFromTheDropDownListsItsLots()
    {
        PreferenceStore::instance().setText(keys::type_de_recherche, values::searchByName);
        // vessale.php feeds the drop-down; it lists lot 12 for barcode 614.
        m_peer.serveRead("vessale.php",
                         Fixture{200, rowsJson({lot("3", "613", "130", "treu", "5"),
                                                lot("12", "614", "120", "treu", "4")})});
        auto screen = open();
        screen->resize(1366, 700);
        QVERIFY(testing::pickSuggestion(screen->nameField(), "lait 614", 0));
        // Picking the suggestion lists both lots of 614, not only the suggested lot 12, and their
        // quantities sum to 3 + 4 = 7.
        QCOMPARE(idds(screen->lots()), QStringList({"11", "12"}));
        QCOMPARE(screen->quantitySum(), 7);
    }

    // An unreadable cell shows its text; a tap stopped by one says so.
    void unreadableValues()
    {
        auto screen = open();
        screen->barcodeField()->setText("88");
        // Listing the unreadable lot shows its text as it is and raises no message; only the tap
        // that reads its numbers does.
        QCOMPARE(screen->lotTable()->model()->index(0, 2).data().toString(), "n/a");
        QVERIFY(!screen->message()->isVisibleTo(screen.get()));
        screen->tapLot(screen->lots().at(0));
        QVERIFY(screen->message()->isVisibleTo(screen.get()));
        QVERIFY(screen->message()->text().contains("stock"));
    }

    // A search while a reload is on its way asks nothing more.
    void oneReloadAtATime()
    {
        auto screen = open();
        m_peer.clearRequests();
        // Three quick searches in a row should still lead to only one vented.php read.
        screen->barcodeField()->setText("6");
        screen->barcodeField()->setText("61");
        screen->barcodeField()->setText("613");
        QTest::qWait(100);
        int lotReads = 0;
        for (const RecordedRequest& r : m_peer.requests())
            lotReads += r.target.endsWith("vented.php");
        QCOMPARE(lotReads, 1);
    }

    void dateFilterThroughItsDialogs()
    {
        // The clock is fixed so the picker opens on a known day.
        Clock::setFixed(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
        auto screen = openAndSearch();
        auto* picker = qobject_cast<DayPicker*>(screen->openDateFilter());
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 12, 20));
        // The picker cannot go back before 1998-01-01.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(1998, 1, 1));
        emit picker->chosen(QDate(2026, 12, 3));
        auto* mode = screen->findChild<QDialog*>("dateMode");
        QVERIFY(mode);
        // "Avec Mois" applies at once.
        mode->findChild<QRadioButton*>("mode2")->click();
        // The month 2026-12 lists lots 1, 2 and 3 but not lot 5 of 2026-11.
        QCOMPARE(idds(screen->lots()), QStringList({"1", "2", "3"}));
        // The stock value is the sum of prixg × qtac: 100 × 4 + 110 × 6 + 130 × 5.
        QCOMPARE(screen->stockValue(), 400.0 + 660.0 + 650.0);
        QCOMPARE(screen->period(), "2026-12");
        QCOMPARE(screen->quantitySum(), 15); // the search's sum survives
        // After a filter a tap finds no sale lines.
        screen->tapLot(screen->lots().at(0));
        // A tap after a filter finds no sale lines, so remaining stays at the full stock of 10.
        QCOMPARE(screen->figures().sold, 0);
        QCOMPARE(screen->figures().remaining(), 10);
        // A day with nothing: the whole stock shows and the period stays.
        screen->filterByDate(QDate(2026, 12, 3), stockrules::DateMode::Day);
        QVERIFY(screen->lots().isEmpty());
        QCOMPARE(screen->stockValue(), 0.0);
        QCOMPARE(screen->period(), "2026-12");
        QTRY_VERIFY(screen->wholeTable()->isVisibleTo(screen.get()));
        Clock::reset();
    }

    void switchPosts_data()
    {
        QTest::addColumn<bool>("mixed");
        QTest::newRow("one barcode") << false;
        QTest::newRow("after a mixed filter") << true;
    }
    // The pressed lot goes on first, then only its barcode's other lots go off.
    void switchPosts()
    {
        QFETCH(bool, mixed);
        auto screen = openAndSearch();
        // The 2026 year filter also lists lot 5 of barcode 77, the active lot of another barcode.
        if (mixed)
            screen->filterByDate(QDate(2026, 1, 1), stockrules::DateMode::Year);
        const int second = int(idds(screen->lots()).indexOf("2"));
        screen->switchLot(second);
        QVERIFY(m_peer.waitForRequests(3));
        QTest::qWait(50);
        // modeprod.php turns lot 2 on first; then modetat3.php turns off lots 1 and 3 of the same
        // barcode. The form id is the idd, not the "L" id.
        QCOMPARE(postedScripts(m_peer.requests()),
                 QStringList({"modeprod.php", "modetat3.php", "modetat3.php"}));
        QCOMPARE(formValue(m_peer.requests().at(0), "id"), "2");
        QCOMPARE(formValue(m_peer.requests().at(1), "id"), "1");
        QCOMPARE(formValue(m_peer.requests().at(2), "id"), "3");
        QCOMPARE(formValue(m_peer.requests().at(2), "etat"), "false");
        QCOMPARE(screen->lots().at(second).value(u"etat"), "treu");
        const int third = int(idds(screen->lots()).indexOf("3"));
        QCOMPARE(screen->lots().at(third).value(u"etat"), "false");
        // Lot 5 of another barcode must keep its active state.
        if (mixed)
            QCOMPARE(screen->lots().at(int(idds(screen->lots()).indexOf("5"))).value(u"etat"),
                     "treu");
    }

    void deletePosts_data()
    {
        QTest::addColumn<QString>("idd");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QString>("turnedOn");
        // Deleting an inactive lot posts only suppro.php. Deleting the active lot first turns on
        // the newest other lot of its barcode, lot 2, and then deletes.
        QTest::newRow("inactive middle") << "2" << QStringList{"suppro.php"} << "";
        QTest::newRow("inactive first") << "1" << QStringList{"suppro.php"} << "";
        QTest::newRow("active last") << "3" << QStringList{"modeprod.php", "suppro.php"} << "2";
    }
    void deletePosts()
    {
        QFETCH(QString, idd);
        QFETCH(QStringList, scripts);
        QFETCH(QString, turnedOn);
        auto screen = openAndSearch();
        // Answer 0 confirms the delete question.
        QuestionSeam::setNextAnswer(0);
        screen->deleteLot(int(idds(screen->lots()).indexOf(idd)));
        // The row leaves the list only after the server has answered, hence QTRY.
        QTRY_COMPARE(screen->lots().size(), 2);
        QCOMPARE(postedScripts(m_peer.requests()), scripts);
        // suppro.php carries the lot's idd under "nom".
        QCOMPARE(formValue(m_peer.requests().last(), "nom"), idd);
        QVERIFY(!idds(screen->lots()).contains(idd));
        if (!turnedOn.isEmpty()) {
            QCOMPARE(formValue(m_peer.requests().first(), "id"), turnedOn);
            QCOMPARE(screen->lots().at(int(idds(screen->lots()).indexOf(turnedOn))).value(u"etat"),
                     "treu");
        }
    }

    // The only listed lot waits for the server like the others; a failure keeps the row.
    void failedDeleteKeepsTheRow()
    {
        auto screen = open();
        screen->barcodeField()->setText("77");
        QTest::qWait(50);
        m_peer.clearRequests();
        // Only the next delete gets a 500, and the test checks that the row stays before and after
        // the reply.
        m_peer.serveNext("POST", "/torvane/suppro.php", Fixture{500, "no"});
        QuestionSeam::setNextAnswer(0);
        screen->deleteLot(0);
        QCOMPARE(screen->lots().size(), 1);
        QVERIFY(m_peer.waitForRequests(1));
        QTRY_VERIFY(screen->message()->isVisibleTo(screen.get()));
        QCOMPARE(screen->lots().size(), 1);
        QCOMPARE(postedScripts(m_peer.requests()), QStringList{"suppro.php"});
        // "Nom" sends nothing.
        m_peer.clearRequests();
        // Answer 1 declines the question, so nothing is posted.
        QuestionSeam::setNextAnswer(1);
        screen->deleteLot(0);
        QTest::qWait(50);
        QVERIFY(m_peer.requests().isEmpty());
    }

    // In an Arabic shop the edit dialog reads right to left: each label at the right of its
    // field.
    void theArabicEditDialogIsMirrored()
    {
        PreferenceStore::instance().setText(keys::langage, values::arabe);
        // The guard puts French back even when a check fails partway through.
        auto french = qScopeGuard(
            [] { PreferenceStore::instance().setText(keys::langage, values::francer); });
        auto screen = openAndSearch();
        screen->resize(1366, 700);
        screen->show();
        QDialog* edit = screen->editLot(2);
        QVERIFY(edit);
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QCOMPARE(edit->layoutDirection(), Qt::RightToLeft);
        auto* field = edit->findChild<QLineEdit*>("prixg");
        auto* form = edit->findChild<QFormLayout*>();
        QVERIFY(field && form);
        QWidget* label = form->labelForField(field);
        QVERIFY(label);
        // In right-to-left layout the label must sit at a larger x than its field.
        QVERIFY2(label->mapTo(edit, QPoint()).x() > field->mapTo(edit, QPoint()).x(),
                 "the label stands at the left of its field");
        edit->close();
    }

    void editPostsTheAverage()
    {
        auto screen = openAndSearch();
        QDialog* edit = screen->editLot(2);
        edit->findChild<QLineEdit*>("prixg")->setText("150");
        edit->findChild<QLineEdit*>("prixt")->setText("200");
        QuestionSeam::setNextAnswer(0);
        edit->findChild<QPushButton*>("modifier")->click();
        // Answer 0 agrees to rewrite the sales, so both modproduit.php and edit_vente.php are
        // posted.
        QVERIFY(m_peer.waitForRequests(2));
        QCOMPARE(postedScripts(m_peer.requests()),
                 QStringList({"modproduit.php", "edit_vente.php"}));
        const RecordedRequest& lotPost = m_peer.requests().at(0);
        QCOMPARE(formKeys(lotPost),
                 QStringList({"codebar", "id", "nomproduit", "prixg", "prixt", "priixbini", "stock",
                              "qtac", "prixt2", "prixg2", "prixbini2"}));
        QCOMPARE(formValue(lotPost, "id"), "L3");
        // The average runs over every lot of 613 with the new price: (100 + 110 + 150) / 3 =
        // 120.0. prixbini2 is 200 - 120.0 = 80.0 and priixbini is 200 - 150 = 50.0.
        QCOMPARE(formValue(lotPost, "prixg2"), "120.0");
        QCOMPARE(formValue(lotPost, "prixbini2"), "80.0");
        QCOMPARE(formValue(lotPost, "priixbini"), "50.0");
        // The quantity stays at lot 3's listed 5.
        QCOMPARE(formValue(lotPost, "qtac"), "5");
        const RecordedRequest& salesPost = m_peer.requests().at(1);
        QCOMPARE(formKeys(salesPost), QStringList({"codebar", "nomproduit", "id", "prixg", "prixt",
                                                   "priixbini", "prixg2", "prixbini2"}));
        QCOMPARE(formValue(salesPost, "prixg2"), "120.0");
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(screen->lots().at(2).value(u"prixg2"), "120.0");
        QCOMPARE(screen->lots().at(2).value(u"prixg"), "150");
    }

    void badEditPostsNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        // A non-whole price and a negative stock are refused before anything is sent. A 500 reply
        // sends one modproduit.php and stores nothing.
        QTest::newRow("real price") << "prixg"
                                    << "12.5" << 200;
        QTest::newRow("negative stock") << "stock"
                                        << "-3" << 200;
        QTest::newRow("server refuses") << "prixg"
                                        << "150" << 500;
    }
    // Nothing reaches the kept row unless the server stored it, and no sale is rewritten.
    void badEditPostsNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, status);
        auto screen = openAndSearch();
        if (status != 200)
            m_peer.serveNext("POST", "/torvane/modproduit.php", Fixture{status, "no"});
        QDialog* edit = screen->editLot(2);
        edit->findChild<QLineEdit*>(field)->setText(text);
        edit->findChild<QPushButton*>("modifier")->click();
        QTest::qWait(150);
        QCOMPARE(postedScripts(m_peer.requests()),
                 status == 200 ? QStringList() : QStringList{"modproduit.php"});
        // Every row shows an error in the dialog and asks no question about the sales.
        QVERIFY(!edit->findChild<QLabel*>("error")->text().isEmpty());
        QVERIFY(QuestionSeam::asked().isEmpty());
        QCOMPARE(screen->lots().at(2).value(u"prixg"), "130");
        QCOMPARE(screen->lots().at(2).value(u"stock"), "10");
        if (status != 200) {
            // Sent again, the same edit goes under the same key.
            QuestionSeam::setNextAnswer(1);
            edit->findChild<QPushButton*>("modifier")->click();
            QVERIFY(m_peer.waitForRequests(2));
            const auto key = [](const RecordedRequest& r) {
                for (const auto& [name, value] : r.headers) {
                    if (name.compare("Idempotency-Key", Qt::CaseInsensitive) == 0)
                        return value;
                }
                return QByteArray();
            };
            QVERIFY(!key(m_peer.requests().at(0)).isEmpty());
            QCOMPARE(key(m_peer.requests().at(1)), key(m_peer.requests().at(0)));
            // Once the resent edit succeeds, the kept row takes the new price.
            QTRY_COMPARE(screen->lots().at(2).value(u"prixg"), "150");
        }
    }

    void afterADateFilterEveryLotOfTheBarcodeCounts_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QStringList>("ids");
        // Lot 11 listed alone: switched on, the active lot 12 (not listed) goes off.
        QTest::newRow("switch") << QDate(2025, 3, 1) << "switch"
                                << QStringList{"modeprod.php", "modetat3.php"}
                                << QStringList{"11", "12"};
        // The active lot 12 listed alone: deleting it turns lot 11 on first.
        QTest::newRow("delete") << QDate(2025, 4, 1) << "delete"
                                << QStringList{"modeprod.php", "suppro.php"}
                                << QStringList{"11", "12"};
        // Lot 12 edited to 150: the average runs over lot 11 (100) too.
        QTest::newRow("average") << QDate(2025, 4, 1) << "edit"
                                 << QStringList{"modproduit.php", "edit_vente.php"}
                                 << QStringList{"L12", "L12"};
    }
    void afterADateFilterEveryLotOfTheBarcodeCounts()
    {
        QFETCH(QDate, day);
        QFETCH(QString, operation);
        QFETCH(QStringList, scripts);
        QFETCH(QStringList, ids);
        auto screen = openOnDay(day);
        QCOMPARE(screen->lots().size(), 1);
        if (operation == "switch") {
            clickCell(screen->lotTable(), 0, 0);
        } else if (operation == "delete") {
            QuestionSeam::setNextAnswer(0);
            pickFromMenu(screen->lotTable(), 0, "Supprimer");
        } else {
            editPurchasePrice(*screen, 0, "150", 0);
        }
        QVERIFY(m_peer.waitForRequests(int(scripts.size())));
        QTest::qWait(50);
        QCOMPARE(postedScripts(m_peer.requests()), scripts);
        for (int i = 0; i < ids.size(); ++i) {
            const RecordedRequest& post = m_peer.requests().at(i);
            QCOMPARE(formValue(post, scripts[i] == "suppro.php" ? QStringLiteral("nom")
                                                                : QStringLiteral("id")),
                     ids[i]);
        }
        if (operation == "edit") {
            // The average uses both lots of 614 even though one is listed: (100 + 150) / 2 =
            // 125.0.
            QCOMPARE(formValue(m_peer.requests().at(0), "prixg2"), "125.0");
            QCOMPARE(formValue(m_peer.requests().at(1), "prixg2"), "125.0");
        }
    }

    // Two deletes in a row: the second hands over to a lot that still exists.
    void aSecondDeleteHandsOverToALotStillThere()
    {
        auto screen = openAndSearch();
        QuestionSeam::setNextAnswer(0);
        screen->deleteLot(1); // lot 2, inactive
        QTRY_COMPARE(screen->lots().size(), 2);
        m_peer.clearRequests();
        QuestionSeam::setNextAnswer(0);
        screen->deleteLot(1); // lot 3, active: lot 1 goes on, not the deleted lot 2
        QTRY_COMPARE(screen->lots().size(), 1);
        QCOMPARE(postedScripts(m_peer.requests()), (QStringList{"modeprod.php", "suppro.php"}));
        QCOMPARE(formValue(m_peer.requests().first(), "id"), "1");
    }

    void theSumsFollowTheirLots_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("quantity");
        // The lots of 2026-12-14: 1 (100 × 4), 2 (110 × 6) and 3 (130 × 5) = 1,710.
        QTest::newRow("day, lot 2 deleted") << "day"
                                            << "delete" << 400.0 + 650.0 << 0LL;
        QTest::newRow("day, lot 2 bought at 150") << "day"
                                                  << "edit" << 400.0 + 900.0 + 650.0 << 0LL;
        // The barcode 613 after that day: its lots hold 4 + 6 + 5.
        QTest::newRow("barcode, lot 2 deleted") << "barcode"
                                                << "delete" << 400.0 + 650.0 << 9LL;
    }
    // "Total de Stock" and "Somme des Quantités" are the sums of lots still there, at the
    // prices they now have.
    void theSumsFollowTheirLots()
    {
        QFETCH(QString, listing);
        QFETCH(QString, operation);
        QFETCH(double, value);
        QFETCH(qint64, quantity);
        auto screen = openOnDay(QDate(2026, 12, 14));
        QCOMPARE(idds(screen->lots()), QStringList({"1", "2", "3"}));
        QVERIFY(screen->card(1)->figure().contains("Total de Stock:1710.00"));
        if (listing == "barcode") {
            QTest::keyClicks(screen->barcodeField(), "613");
            QCOMPARE(screen->quantitySum(), 15);
        }
        const int row = int(idds(screen->lots()).indexOf("2"));
        if (operation == "delete") {
            QuestionSeam::setNextAnswer(0);
            pickFromMenu(screen->lotTable(), row, "Supprimer");
            QTRY_COMPARE(screen->lots().size(), 2);
        } else {
            // Answer 1 leaves the sales as they are, but the lot's own price and the sums still
            // change.
            editPurchasePrice(*screen, row, "150", 1);
            QTRY_COMPARE(screen->lots().at(row).value(u"prixg"), "150");
        }
        QCOMPARE(screen->stockValue(), value);
        QVERIFY2(
            screen->card(1)->figure().contains("Total de Stock:" + QString::number(value, 'f', 2)),
            qPrintable(screen->card(1)->figure()));
        if (listing == "barcode")
            QVERIFY2(screen->card(0)->figure().contains("Somme des Quantités : " +
                                                        QString::number(quantity)),
                     qPrintable(screen->card(0)->figure()));
    }

    void theEditDialogOutlivesItsQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("modifier") << 0;
        QTest::newRow("annuler") << 1;
    }
    // Either answer closes the question only; the edit dialog stays, emptied but for its
    // quantity, and the kept row keeps its listed quantity.
    void theEditDialogOutlivesItsQuestion()
    {
        QFETCH(int, answer);
        auto screen = openAndSearch();
        screen->show();
        pickFromMenu(screen->lotTable(), 2, "Modifier");
        QPointer<QDialog> edit = screen->findChild<QDialog*>("editLot");
        QVERIFY(edit);
        auto* qtac = edit->findChild<QLineEdit*>("qtac");
        qtac->clear();
        QTest::keyClicks(qtac, "9");
        QuestionSeam::setNextAnswer(answer);
        QTest::mouseClick(edit->findChild<QPushButton*>("modifier"), Qt::LeftButton);
        // Answer 0 posts both the lot and the sales; answer 1 posts only the lot.
        QVERIFY(m_peer.waitForRequests(answer == 0 ? 2 : 1));
        // The check also passes if the dialog is gone, so the next line can report that case as a
        // visibility failure instead of crashing.
        QTRY_VERIFY(!edit || edit->findChild<QLineEdit*>("nomproduit")->text().isEmpty());
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(qtac->text(), "9");
        QVERIFY(edit->findChild<QLineEdit*>("prixg")->text().isEmpty());
        // The typed 9 stays in the field, but the kept row still shows the listed 5.
        QCOMPARE(screen->lots().at(2).value(u"qtac"), "5");
        QTest::mouseClick(edit->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        // "annuler" closes the edit dialog and removes it from the screen's children.
        QTRY_VERIFY(!screen->findChild<QDialog*>("editLot"));
    }

    // Each card is its three lines, with no caption of its own.
    void theCardsAreTheirThreeLines()
    {
        auto screen = open();
        screen->show();
        for (int i = 0; i < 3; ++i) {
            // Three lines means two newline characters.
            QCOMPARE(screen->card(i)->figure().count('\n'), 2);
            QVERIFY(!screen->card(i)->findChild<QLabel*>("caption")->isVisible());
        }
        QVERIFY(screen->card(1)->figure().startsWith(" Temp:"));
    }

    void salesOfALot()
    {
        auto screen = openAndSearch();
        // Lot 2's one sale line shows 250 × 3 = 750 in its third column.
        QDialog* sales = screen->showSales(1); // lot 2: one line, 250 × 3
        auto* table = sales->findChild<ListTable*>("saleLines");
        QVERIFY(table);
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, 2).data().toString(), "750");
        QDialog* none = screen->showSales(2);
        // Lot 3 has no sale lines, so the dialog shows its empty text.
        QCOMPARE(none->findChild<QLabel*>("empty")->text(), "list Est vide");
    }

    void switchesWriteTheSearchType()
    {
        auto screen = open();
        screen->searchSwitch(1)->click();
        // Switch 1 writes "prix" to the preferences and switch 2 writes "date".
        QCOMPARE(PreferenceStore::instance().text(keys::type_de_recherche).value_or(""), "prix");
        QVERIFY(screen->searchSwitch(1)->isChecked());
        QVERIFY(!screen->searchSwitch(0)->isChecked());
        // Clicking the switch that is already on leaves it on, so one switch is always checked.
        screen->searchSwitch(1)->click(); // the switch that is on stays on
        QVERIFY(screen->searchSwitch(1)->isChecked());
        screen->searchSwitch(2)->click();
        QCOMPARE(PreferenceStore::instance().text(keys::type_de_recherche).value_or(""), "date");
        QVERIFY(!screen->searchSwitch(1)->isChecked());
    }
};

// The full QTEST_MAIN is needed because these tests build and show widgets.
QTEST_MAIN(TestStock)
#include "tst_stock.moc"
