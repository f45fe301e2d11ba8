/*
 * Drives the vente_details page against a RecordingPeer that stands in for the shop server,
 * answering "venteh.php" with sale lines and "crid1.php" with a credit row. Each test opens a
 * fresh page, waits until both lists have loaded, then types a period into the date field or picks
 * one in a DayPicker, and checks the table model, the figure cards and the questions recorded by
 * QuestionSeam. The tests also cover text search inside a period, check-box selection that
 * survives searches and reloads, unreadable or missing server data, the date picker's keyboard and
 * cancel paths, and the texts shown to other users. init resets the preferences and server answers
 * before every test, so each test may change them freely.
 */
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "sales/vente_details.h"
#include "salesfixtures.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/daypicker.h"
#include "widgets/figurecard.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <memory>

using namespace shop;
using namespace shop::testing;

namespace {

// Builds one sale row as the server sends it. "mois" and "yearr" are cut from the date, for
// example "2024-03-05" gives "2024-03" and "2024". The sale price defaults to 100, and "codebar"
// repeats the name.
QVariantMap sale(const QString& idd, const QString& name, const QString& date, const QString& qt,
                 const QString& prixt = QStringLiteral("100"))
{
    return {
        {"idd", idd},           {"nomproduit", name},    {"codebar", name},  {"date", date},
        {"mois", date.left(7)}, {"yearr", date.left(4)}, {"prixt", prixt},   {"qt", qt},
        {"prixg", "60"},        {"prixg2", "60"},        {"prixbene", "40"}, {"prixbene2", "40"},
        {"verssement", "0"},    {"cridi", "0"},          {"retour", "0"},    {"timeid", date},
        {"user", "Ali"}};
}

// Three lines on 2024-03-05 with quantities 2, 1 and 3, plus Abricot again in April with 9. A
// search for "2024-03-05" should find the first three, and a search for "2024" should find all
// four.
QList<QVariantMap> march()
{
    return {sale("1", "Abricot", "2024-03-05", "2"), sale("2", "Banane", "2024-03-05", "1"),
            sale("3", "Kebab", "2024-03-05", "3"), sale("4", "Abricot", "2024-04-01", "9")};
}

// Product names in row order. The tests compare these instead of whole rows.
QStringList names(const QList<ServerRow>& rows)
{
    QStringList list;
    for (const ServerRow& row : rows)
        list.append(row.value(u"nomproduit"));
    return list;
}

} // namespace

class TestVenteDetails : public QObject
{
    Q_OBJECT
private slots:
    // The server address is set once here. Only the answers served change from test to test.
    void initTestCase()
    {
        usePreferencesInTempDir();
        QVERIFY(m_peer.listen());
        pointServerAt(m_peer.baseUrl());
    }

    // A test may change the language, the "motdepass" setting or the served lines, so all of them
    // are set back here. The recorded questions are cleared, so each count that follows starts at
    // zero.
    void init()
    {
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("motdepass", "yes");
        m_peer.serveRead("venteh.php", {200, jsonRows(march())});
        m_peer.serveRead("crid1.php", {200, jsonRows({{{"date", "2024-03-05"},
                                                       {"mois", "2024-03"},
                                                       {"year", "2024"},
                                                       {"prixt", "1000"},
                                                       {"cridii", "250"}}})});
        QuestionSeam::clearAsked();
    }

    // The spies are made before show() because a load may finish while the page is being shown. A
    // wait is started only for a signal that has not yet arrived, so a fast load cannot make the
    // wait time out.
    std::unique_ptr<vente_details> open()
    {
        auto screen = std::make_unique<vente_details>();
        QSignalSpy lines(screen.get(), &vente_details::linesLoaded);
        QSignalSpy credits(screen.get(), &vente_details::creditsLoaded);
        screen->resize(1280, 800);
        screen->show();
        if (lines.isEmpty())
            lines.wait();
        if (credits.isEmpty())
            credits.wait();
        return screen;
    }

    // Same path a seller takes: type the period, then click the search button.
    void search(vente_details& screen, const QString& period)
    {
        screen.dateSearchField()->setText(period);
        QTest::mouseClick(screen.searchButton(), Qt::LeftButton);
    }

    void periodSearchFillsTableAndCards()
    {
        auto screen = open();
        // Before any search the best-seller card reads "aucun", and the table is empty.
        QCOMPARE(screen->cards().at(8)->figure(), QStringLiteral("aucun"));
        QCOMPARE(screen->table()->model()->rowCount(), 0);
        search(*screen, "2024-03-05");
        QCOMPARE(names(screen->shown()), (QStringList{"Abricot", "Banane", "Kebab"}));
        // From here on, the model tester checks that the table model stays consistent.
        QAbstractItemModelTester tester(screen->table()->model());
        QCOMPARE(screen->table()->model()->rowCount(), 3);
        // Column 3 of Abricot's row: quantity 2 times price 100 gives 200.
        QCOMPARE(screen->table()->model()->index(0, 3).data().toString(), QStringLiteral("200"));
        QCOMPARE(screen->cards().at(0)->caption(), QStringLiteral("Ventes totales:"));
        // Total sales: (2 + 1 + 3) units at 100 each give 600.
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("600.00DA"));
        // Equals the credit row's prixt of 1000 less its cridii of 250. It drops to 0.00DA when
        // crid1.php fails, as missingListsFindNothing shows.
        QCOMPARE(screen->cards().at(5)->figure(), QStringLiteral("750.00DA"));
        // Kebab is the best seller with quantity 3, which card 9 shows.
        QCOMPARE(screen->cards().at(8)->figure(), QStringLiteral("Kebab"));
        QCOMPARE(screen->cards().at(9)->figure(), QStringLiteral("3"));

        // A tap on the date field empties the period, its best seller with it.
        QTest::mouseClick(screen->dateSearchField(), Qt::LeftButton);
        QCOMPARE(screen->table()->model()->rowCount(), 0);
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("0.00DA"));
        QCOMPARE(screen->cards().at(8)->figure(), QStringLiteral("aucun"));
        QCOMPARE(screen->cards().at(9)->figure(), QStringLiteral("0"));
        // The period is emptied, but the typed text is kept, so the seller can search it again.
        QCOMPARE(screen->dateSearchField()->text(), QStringLiteral("2024-03-05"));
    }

    // A return stored from elsewhere while the page is shown (today's panel, the bon recall):
    // the page reads its lines again and shows them, without being left and opened again.
    void aReturnStoredElsewhereShowsAtOnce()
    {
        // The server is made to answer the next read with the Kebab line marked as returned, plus
        // a new "Kebab(R)" line.
        auto screen = open();
        search(*screen, "2024-03-05");
        QCOMPARE(names(screen->shown()), (QStringList{"Abricot", "Banane", "Kebab"}));
        QList<QVariantMap> lines = march();
        lines[2]["retour"] = "100";
        QVariantMap taken = sale("5", "Kebab(R)", "2024-03-05", "1");
        taken["retour"] = "100";
        lines.append(taken);
        m_peer.serveRead("venteh.php", {200, jsonRows(lines)});
        m_peer.serveWrite("retour.php", {200, "ok"});
        // The write goes through LocalServer with its own context object and an empty callback, so
        // the page only learns of it from the store itself. QTRY waits for the page to read again,
        // which happens asynchronously.
        QObject elsewhere;
        LocalServer::write("retour.php", {{"id", "3"}}, LocalServer::newWriteKey(), &elsewhere,
                           [](const WriteResult&) {});
        QTRY_COMPARE(names(screen->shown()),
                     (QStringList{"Abricot", "Banane", "Kebab", "Kebab(R)"}));
    }

    void textSearchWithinThePeriod()
    {
        auto screen = open();
        // The text search applies within the "2024" period. "ab" matches without regard to case,
        // which gives Abricot, Kebab and the April Abricot.
        search(*screen, "2024");
        QTest::keyClicks(screen->textSearchField(), "ab");
        QCOMPARE(names(screen->shown()), (QStringList{"Abricot", "Kebab", "Abricot"}));
        // Cards 10 and 11 sum what the text search found: 200 + 300 + 900 = 1400, and 2 + 3 + 9 =
        // 14 units.
        QCOMPARE(screen->cards().at(10)->figure(), QStringLiteral("1400.0"));
        QCOMPARE(screen->cards().at(11)->figure(), QStringLiteral("14"));
        screen->textSearchField()->clear();
        QCOMPARE(screen->shown().size(), 4);
        // With the search text cleared, all four lines show again and both sums go back to zero.
        QCOMPARE(screen->cards().at(10)->figure(), QStringLiteral("0.0"));
        QCOMPARE(screen->cards().at(11)->figure(), QStringLiteral("0"));
        // The list names each key for the seller and searches the key behind the name.
        QComboBox* fields = screen->searchFieldBox();
        QCOMPARE(fields->currentText(), QStringLiteral("Produit"));
        // End moves the box to its last entry. No fixture line matches "a" under the key behind
        // "Catégorie", so the search finds nothing.
        QTest::keyClick(fields, Qt::Key_End);
        QCOMPARE(fields->currentText(), QStringLiteral("Catégorie"));
        QTest::keyClicks(screen->textSearchField(), "a");
        QVERIFY(screen->shown().isEmpty());
    }

    void selectionFollowsLinesAcrossSearchesAndReloads()
    {
        auto screen = open();
        search(*screen, "2024-03-05");
        QAbstractItemModel* model = screen->table()->model();
        // Rows are picked by their check boxes. The selection holds each line's idd in the order
        // checked, so "1" and "2".
        QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(screen->selection(), (QStringList{"1", "2"}));
        QVERIFY(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(screen->selection(), (QStringList{"2"}));
        QVERIFY(model->index(1, 1).data(Qt::BackgroundRole).isValid()); // highlighted
        QVERIFY(!model->index(0, 1).data(Qt::BackgroundRole).isValid());

        // Banane hidden by a text search, then shown again: still selected.
        QTest::keyClicks(screen->textSearchField(), "ab");
        // "ab" leaves Abricot and Kebab. Row 0 is Abricot again and stays unchecked, while Banane
        // is hidden but still selected.
        QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                 Qt::Unchecked);
        screen->textSearchField()->clear();
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

        // A reload and a new search keep it too.
        QSignalSpy lines(screen.get(), &vente_details::linesLoaded);
        // gedata reads the lines from the server again. The selection is kept by idd, so Banane is
        // still checked after the reload and a new search.
        screen->gedata();
        QVERIFY(lines.wait());
        search(*screen, "2024-03-05");
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

        // The heading box selects every shown row, then clears them; hidden ones stay.
        QTest::keyClicks(screen->textSearchField(), "ab");
        QTest::mouseClick(screen->headingCheckBox(), Qt::LeftButton);
        // The shown rows are Abricot (1) and Kebab (3). They are added after "2", which was
        // already held, giving "2", "1", "3". The second click takes off only those two.
        QCOMPARE(screen->selection(), (QStringList{"2", "1", "3"}));
        QVERIFY(screen->headingCheckBox()->isChecked());
        QTest::mouseClick(screen->headingCheckBox(), Qt::LeftButton);
        QCOMPARE(screen->selection(), (QStringList{"2"}));
        QVERIFY(!screen->headingCheckBox()->isChecked());
    }

    void unreadableLineIsNamed()
    {
        QList<QVariantMap> rows = march();
        // Banane's price is not a number. Each of the two searches stops on it and asks one
        // question, giving 2 in all. The last question names the line by idd and product, as "2
        // (Banane)".
        rows[1]["prixt"] = "cent";
        m_peer.serveRead("venteh.php", {200, jsonRows(rows)});
        auto screen = open();
        search(*screen, "2024");
        search(*screen, "2024-03-05");
        QCOMPARE(QuestionSeam::asked().size(), 2);
        QVERIFY(QuestionSeam::asked().last().text.contains(QStringLiteral("2 (Banane)")));
        QVERIFY(screen->shown().isEmpty()); // the table shows no partial period
    }

    void stoppedSearchKeepsOnePeriod()
    {
        QList<QVariantMap> rows = march();
        // Datte comes after the April Abricot and carries an unreadable price. The "2024" search
        // stops on it after it has already counted part of the year.
        rows.append(sale("5", "Datte", "2024-04-02", "1", "cent"));
        m_peer.serveRead("venteh.php", {200, jsonRows(rows)});
        auto screen = open();
        search(*screen, "2024-03-05");
        search(*screen, "2024"); // stops at Datte, after Abricot of April was counted
        QCOMPARE(QuestionSeam::asked().size(), 1);
        // Table, cards and sheet all stay on the 5th of March.
        QCOMPARE(names(screen->shown()), (QStringList{"Abricot", "Banane", "Kebab"}));
        // periodLines, the table and the cards must all still hold the March period, not the part
        // of 2024 counted before the stop.
        QCOMPARE(names(screen->periodLines()), (QStringList{"Abricot", "Banane", "Kebab"}));
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("600.00DA"));
        QCOMPARE(screen->cards().at(5)->figure(), QStringLiteral("750.00DA"));
    }

    void productNamesShowWhole()
    {
        const QString name = QStringLiteral("Chargeur rapide USB-C 25W noir(R)");
        m_peer.serveRead("venteh.php", {200, jsonRows({sale("1", name, "2024-03-05", "1")})});
        auto screen = open();
        // Same width as the 1366 x 768 case of dateHintShowsWhole. The name column must be wider
        // than the full text of a long name.
        screen->resize(1366, 768);
        search(*screen, "2024-03-05");
        ListTable* table = screen->table();
        const QModelIndex cell = table->model()->index(0, 1);
        QCOMPARE(cell.data().toString(), name);
        QVERIFY2(table->columnWidth(1) > table->fontMetrics().horizontalAdvance(name),
                 qPrintable(QString::number(table->columnWidth(1))));
    }

    void missingListsFindNothing()
    {
        // A 404 page in HTML and a 500 in plain text are each treated as an empty list, not as an
        // error shown in the table.
        m_peer.serveRead("venteh.php", {404, "<html>not found</html>", "text/html"});
        m_peer.serveRead("crid1.php", {500, "oops", "text/plain"});
        auto screen = open();
        search(*screen, "2024-03-05");
        QVERIFY(screen->shown().isEmpty());
        QCOMPARE(screen->cards().at(5)->figure(), QStringLiteral("0.00DA"));
    }

    void dayPickerSearchesThePickedDay()
    {
        auto screen = open();
        DayPicker* picker = screen->openDatePicker();
        // The calendar lets the seller go back as far as 1900-01-01.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
        // A click on a day fills the date field in yyyy-MM-dd form and searches at once, so the
        // three March lines show.
        emit picker->calendar()->clicked(QDate(2024, 3, 5));
        QCOMPARE(screen->dateSearchField()->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(screen->shown().size(), 3);
    }

    // The picker opened and given up (CANCEL, then a tap outside or Escape) leaves the period
    // shown as it was: its lines and its cards together. "OK" empties both.
    void cancelledPickerLeavesThePeriod()
    {
        auto screen = open();
        search(*screen, "2024-03-05");
        QCOMPARE(screen->table()->model()->rowCount(), 3);
        // Opening the picker reads the credits again. The test waits for that read, so that a late
        // answer cannot change the cards after the checks below.
        QSignalSpy credits(screen.get(), &vente_details::creditsLoaded);
        QTest::mouseClick(screen->datePickerButton(), Qt::LeftButton);
        QPointer<DayPicker> picker = screen->findChild<DayPicker*>();
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QVERIFY(credits.wait());
        // CANCEL alone does not close the picker. The Escape that follows does, and the QPointer
        // turns null once the picker is destroyed.
        QTest::mouseClick(picker->cancel(), Qt::LeftButton);
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!picker);
        QCOMPARE(screen->table()->model()->rowCount(), 3);
        QCOMPARE(names(screen->shown()), (QStringList{"Abricot", "Banane", "Kebab"}));
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("600.00DA"));
        QCOMPARE(screen->dateSearchField()->text(), QStringLiteral("2024-03-05"));

        DayPicker* again = screen->openDatePicker();
        // OK with no day marked empties the table and the cards alike.
        QTest::mouseClick(again->ok(), Qt::LeftButton);
        QCOMPARE(screen->table()->model()->rowCount(), 0);
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("0.00DA"));
        QCOMPARE(screen->cards().at(8)->figure(), QStringLiteral("aucun"));
    }

    // "OK" takes the day marked with the keyboard: it goes into the search text.
    void okTakesTheDayMarkedByKeyboard()
    {
        // With the clock fixed on 2024-03-04, the picker opens on that day, and Right marks the
        // 5th. A click on CANCEL first must not lose the marked day that OK then takes.
        Clock::setFixed(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        auto screen = open();
        DayPicker* picker = screen->openDatePicker();
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QTest::keyClick(picker->calendar()->findChild<QAbstractItemView*>(), Qt::Key_Right);
        QTest::mouseClick(picker->cancel(), Qt::LeftButton);
        QTest::mouseClick(picker->ok(), Qt::LeftButton);
        QCOMPARE(screen->dateSearchField()->text(), QStringLiteral("2024-03-05"));
        // The fixed clock is shared by the whole process, so it is put back for the tests that
        // follow.
        Clock::reset();
    }

    // Enter in the day picker, opened from its button, takes the marked day as "OK" does: the
    // day goes into the date field and the picker closes. Keys go where an X server without a
    // window manager sends them: the window with the keyboard, else the picker under the pointer.
    void enterInThePickerFillsTheDateField_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("day");
        // Same fixed day as okTakesTheDayMarkedByKeyboard: Return alone takes the 4th, and one
        // Right arrow before it takes the 5th.
        QTest::newRow("as it opens") << QList<int>{} << QStringLiteral("2024-03-04");
        QTest::newRow("after an arrow")
            << QList<int>{Qt::Key_Right} << QStringLiteral("2024-03-05");
    }

    void enterInThePickerFillsTheDateField()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, day);
        Clock::setFixed(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        auto screen = open();
        // The page must hold the keyboard before the picker opens, so that the picker can take it
        // over.
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        QTest::mouseClick(screen->datePickerButton(), Qt::LeftButton);
        QPointer<DayPicker> picker = screen->findChild<DayPicker*>();
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // Chosen again for each key, because focus may move between windows while the keys are
        // sent.
        const auto keyWindow = [&picker] {
            return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()
                                                  : picker->windowHandle();
        };
        for (int key : keys)
            QTest::keyClick(keyWindow(), Qt::Key(key));
        QTest::keyClick(keyWindow(), Qt::Key_Return);
        QTRY_COMPARE(screen->dateSearchField()->text(), day);
        // The picker may be hidden rather than destroyed, so either state counts as closed.
        QTRY_VERIFY(!picker || !picker->isVisible());
        Clock::reset();
    }

    // The date field's hint shows whole, its example date included, on both shop screens.
    void dateHintShowsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1280 x 800") << QSize(1280, 800);
    }

    void dateHintShowsWhole()
    {
        QFETCH(QSize, size);
        auto screen = open();
        // resize may only take effect after the layout has settled, so the final check below is
        // retried with QTRY.
        screen->resize(size);
        QLineEdit* field = screen->dateSearchField();
        // The hint must end with its example date, so that its full width is what gets measured.
        QVERIFY(field->placeholderText().endsWith(u"(1998-09-21)"));
        // Works out the room for text the way the style does for this field: the frame width
        // first, then the contents rectangle.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect text =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // The line edit keeps a margin of 2 on each side of its text.
        const int room = text.width() - 4;
        QTRY_VERIFY2(room >= field->fontMetrics().horizontalAdvance(field->placeholderText()),
                     qPrintable(QString::number(room)));
    }

    void otherUsersSeeFixedTexts()
    {
        // Lines, credits and the period are the same as in the French case. Only the preferences
        // differ.
        PreferenceStore::instance().setText("motdepass", "no");
        PreferenceStore::instance().setText("langage", "Arabe");
        auto screen = open();
        search(*screen, "2024-03-05");
        // Under these preferences the total card shows a fixed text in place of the 600 total, and
        // the credit card drops its "DA" suffix. The layout turns right to left.
        QCOMPARE(screen->cards().at(0)->figure(), QStringLiteral("total:0.DA"));
        QCOMPARE(screen->cards().at(5)->figure(), QStringLiteral("750.00"));
        QCOMPARE(screen->layoutDirection(), Qt::RightToLeft);
    }

private:
    // One server for all tests of the class. Its answers are set again by init.
    RecordingPeer m_peer;
};

QTEST_MAIN(TestVenteDetails)
#include "tst_vente_details.moc"
