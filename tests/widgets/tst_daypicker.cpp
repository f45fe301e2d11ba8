/*
 * Tests the day picker dialog against a clock fixed at 14 December 2026. It checks which day OK
 * and Enter hand back, the language and direction the picker shows, that Cancel leaves it open,
 * and that a tap outside closes it without reaching what lies beneath. Each test builds its own
 * Screen, opens the picker over it modeless through openDialog, and reads the outcome from spies
 * on chosen and cleared and from a copy of the selection kept current through selectionChanged.
 */
#include "records/clock.h"
#include "widgets/daypicker.h"
#include "widgets/dialogplacement.h"
#include "widgets/tapoutside.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace shop;

namespace {

// A screen with a button, for taps outside the dialogs opened over it.
struct Screen {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("beneath"));
    // Counts the button's clicks; a tap that closes a dialog must leave this at zero.
    int clicks = 0;

    Screen()
    {
        (new QVBoxLayout(&window))->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
        // Sized and shown at once so each test's dialogs have an owner on screen; activation is
        // only requested, so a test that needs an active window waits for it itself.
        window.resize(800, 600);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TestDayPicker : public QObject
{
    Q_OBJECT
private slots:
    // Every test sees the same today: a picker given no selection marks 14 December 2026, as the
    // first row of okTakesTheMarkedDay expects.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0))); }
    // Undone after each test so the fixed time does not reach the next one.
    void cleanup() { Clock::reset(); }

    // "OK" takes the day the calendar shows as selected, however it was marked.
    void okTakesTheMarkedDay_data()
    {
        QTest::addColumn<bool>("given"); // a selection handed to the picker
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("day");
        QTest::newRow("none given: today") << false << QList<int>{} << QDate(2026, 12, 14);
        QTest::newRow("given") << true << QList<int>{} << QDate(2026, 3, 5);
        // From 14 December, Right marks the 15th and Down moves a week on, to the 22nd.
        QTest::newRow("keyboard from today")
            << false << QList<int>{Qt::Key_Right, Qt::Key_Down} << QDate(2026, 12, 22);
        // From the given 5 March, Left marks the 4th.
        QTest::newRow("keyboard from given")
            << true << QList<int>{Qt::Key_Left} << QDate(2026, 3, 4);
    }

    void okTakesTheMarkedDay()
    {
        QFETCH(bool, given);
        QFETCH(QList<int>, keys);
        QFETCH(QDate, day);
        Screen screen;
        std::optional<QDate> held; // the screen's copy of the selection
        if (given)
            held = QDate(2026, 3, 5);
        // The picker starts from held, std::nullopt when no selection is given.
        auto* picker = new DayPicker(&screen.window, held);
        // With picker as context the connection ends when the picker is deleted, which happens
        // before held leaves scope.
        connect(picker, &DayPicker::selectionChanged, picker,
                [&held](const std::optional<QDate>& d) { held = d; });
        QSignalSpy chosen(picker, &DayPicker::chosen);
        QSignalSpy cleared(picker, &DayPicker::cleared);
        openDialog(picker, {}, DialogOpening::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // Arrows are sent to the day grid, the item view inside QCalendarWidget, where they move
        // the marked day.
        QWidget* days = picker->calendar()->findChild<QAbstractItemView*>();
        QVERIFY(days);
        for (int key : keys)
            QTest::keyClick(days, Qt::Key(key));
        QTest::mouseClick(picker->ok(), Qt::LeftButton);
        QCOMPARE(cleared.count(), 0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), day);
        // The screen's copy must follow the chosen day too, not only the chosen signal.
        QCOMPARE(held, std::optional<QDate>(day));
        delete picker;
    }

    // Enter takes the marked day as "OK" does, wherever the picker's keys are: in the days
    // (after arrows), or where they are as it opens.
    void enterTakesTheMarkedDay_data()
    {
        QTest::addColumn<bool>("inDays");
        QTest::newRow("in the days") << true;
        QTest::newRow("as it opens") << false;
    }

    void enterTakesTheMarkedDay()
    {
        QFETCH(bool, inDays);
        Screen screen;
        auto* picker = new DayPicker(&screen.window, QDate(2026, 3, 5));
        QSignalSpy chosen(picker, &DayPicker::chosen);
        openDialog(picker, {}, DialogOpening::Modeless);
        QVERIFY(QTest::qWaitForWindowActive(picker));
        // Keys go where the system would send them: to the window holding the keyboard, or to the
        // picker when none has it.
        const auto keyWindow = [picker] {
            return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()
                                                  : picker->windowHandle();
        };
        QDate day(2026, 3, 5);
        if (inDays) {
            QWidget* days = picker->calendar()->findChild<QAbstractItemView*>();
            QVERIFY(days);
            // The arrow moves the marked day only when the grid holds the focus.
            days->setFocus();
            QTest::keyClick(keyWindow(), Qt::Key_Right);
            day = day.addDays(1);
        }
        // Return must act as OK, which is checked below to be the dialog's default button.
        QTest::keyClick(keyWindow(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), day);
        QVERIFY(picker->ok()->isDefault());
        delete picker;
    }

    // The picker speaks the screen's language, in its direction: months, week days and
    // buttons in French, or in Arabic right to left; never in English.
    void inTheScreensLanguage_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("cancel");
        // Expected names come from QLocale's own name for March, the month of the given 5 March
        // 2026.
        QTest::newRow("French") << Qt::LeftToRight
                                << QLocale(QLocale::French).standaloneMonthName(3)
                                << QStringLiteral("Annuler");
        QTest::newRow("Arabic") << Qt::RightToLeft
                                << QLocale(QLocale::Arabic, QLocale::Algeria).standaloneMonthName(3)
                                << QStringLiteral("إلغاء");
    }

    void inTheScreensLanguage()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, month);
        QFETCH(QString, cancel);
        Screen screen;
        // Only the direction is set, on the screen; the picker must show it without being told.
        screen.window.setLayoutDirection(direction);
        auto* picker = new DayPicker(&screen.window, QDate(2026, 3, 5));
        openDialog(picker, {}, DialogOpening::Modeless);
        QCOMPARE(picker->layoutDirection(), direction);
        QCOMPARE(picker->calendar()->locale().standaloneMonthName(3), month);
        QCOMPARE(picker->cancel()->text(), cancel);
        // The month shown at the top of the calendar reads in that language.
        QStringList shown;
        // The month shows as the text of one of the calendar's navigation buttons, so every
        // button's text is gathered and printed on failure.
        for (const QAbstractButton* button : picker->calendar()->findChildren<QAbstractButton*>())
            shown << button->text();
        QVERIFY2(shown.contains(month), qPrintable(shown.join(u", ")));
        delete picker;
    }

    // Cancel leaves the marked day marked, and the dialog open.
    void cancelKeepsTheDay()
    {
        Screen screen;
        auto* picker = new DayPicker(&screen.window, QDate(2026, 3, 5));
        std::optional<QDate> held = QDate(2026, 3, 5);
        connect(picker, &DayPicker::selectionChanged, picker,
                [&held](const std::optional<QDate>& d) { held = d; });
        QSignalSpy chosen(picker, &DayPicker::chosen);
        openDialog(picker, {}, DialogOpening::Modeless);
        // Cancel drops nothing: the dialog stays up and both the marking and the held copy keep 5
        // March, so OK afterwards still chooses that day.
        QTest::mouseClick(picker->cancel(), Qt::LeftButton);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 3, 5));
        QCOMPARE(held, std::optional<QDate>(QDate(2026, 3, 5)));
        QTest::mouseClick(picker->ok(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), QDate(2026, 3, 5));
        delete picker;
    }

    // A tap outside the picker closes it and reaches nothing beneath; a tap inside does not.
    void tapOutsideClosesThePicker()
    {
        Screen screen;
        // The screen must be active before the picker opens over it.
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        // QPointer turns null once the picker is deleted, which is how its closing is seen.
        QPointer<DayPicker> picker = new DayPicker(&screen.window, std::nullopt);
        openDialog(picker, {}, DialogOpening::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // A tap inside the picker, on Cancel, must not close it.
        QTest::mouseClick(picker->cancel(), Qt::LeftButton);
        QVERIFY(picker->isVisible());
        QTest::mouseClick(screen.button, Qt::LeftButton);
        // QTRY_VERIFY waits, since the closing may be carried out by the event loop.
        QTRY_VERIFY(picker.isNull());
        QCOMPARE(screen.clicks, 0);
        // With the picker gone, the screen takes taps again.
        QTest::mouseClick(screen.button, Qt::LeftButton);
        QCOMPARE(screen.clicks, 1);
    }

    // Stacked dialogs: a tap on the lower one closes only the one over it.
    void tapOnTheDialogBeneathClosesOnlyTheTopOne()
    {
        Screen screen;
        auto* lower = new QDialog(&screen.window);
        // The lower dialog deletes itself on closing and closes on a tap outside it, as the picker
        // does.
        lower->setAttribute(Qt::WA_DeleteOnClose);
        closeOnTapOutside(lower);
        auto* field = new QPushButton(QStringLiteral("in the lower dialog"));
        (new QVBoxLayout(lower))->addWidget(field);
        openDialog(lower, {}, DialogOpening::Modeless);
        QPointer<QDialog> lowerAlive = lower;
        // Parented to the lower dialog, so that dialog is the window beneath the picker.
        QPointer<DayPicker> picker = new DayPicker(lower, std::nullopt);
        openDialog(picker, {}, DialogOpening::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // A tap on the lower dialog is outside the picker but inside the lower one, so only the
        // picker may close.
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(picker.isNull());
        QVERIFY(lowerAlive && lower->isVisible());
        // A tap outside both now closes the lower dialog, and it too never reaches the button.
        QTest::mouseClick(screen.button, Qt::LeftButton);
        QTRY_VERIFY(lowerAlive.isNull());
        QCOMPARE(screen.clicks, 0);
    }
};

QTEST_MAIN(TestDayPicker)
#include "tst_daypicker.moc"
