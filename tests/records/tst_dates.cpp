/*
 * Checks that dates taken from the program's Clock come out in fixed, zero-padded English patterns
 * even when the default locale is Arabic, and that the clock can be frozen at a moment or shifted
 * by an offset. init sets the Arabic locale before each test. cleanup resets the clock and
 * restores the C locale, so no test sees another's fixed time or offset. patternsOfToday freezes
 * the clock at each data row's moment and compares formatDate of Clock::today() with the row's
 * expected text.
 */
#include "records/clock.h"
#include "records/datepatterns.h"

#include <QLocale>
#include <QTest>

using namespace shop;
using namespace Qt::StringLiterals;

// Registers DatePattern with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(shop::DatePattern)

// Date texts from the program's clock: zero-padded, English, whatever the system locale.
class DatesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void patternsOfToday_data();
    void patternsOfToday();
    void fixedClock();
    void offsetClock();
};

void DatesTest::init()
{
    // A French or Arabic system must not change stored or printed dates.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Algeria));
}

void DatesTest::cleanup()
{
    // Without this reset, a fixed time or offset set by one test would still drive Clock::now() in
    // the next.
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

void DatesTest::patternsOfToday_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<DatePattern>("pattern");
    QTest::addColumn<QString>("text");

    // One second after the start and one second before the end of a day, so a day taken from the
    // wrong side of midnight would show in the expected text.
    const QDateTime march(QDate(2026, 3, 9), QTime(0, 0, 1));
    const QDateTime december(QDate(2026, 12, 14), QTime(23, 59, 59));
    QTest::newRow("day, padded") << march << DatePattern::YearMonthDay << u"2026-03-09"_s;
    QTest::newRow("day") << december << DatePattern::YearMonthDay << u"2026-12-14"_s;
    QTest::newRow("month, padded") << march << DatePattern::YearMonth << u"2026-03"_s;
    QTest::newRow("year") << march << DatePattern::Year << u"2026"_s;
    QTest::newRow("MM") << march << DatePattern::Month << u"03"_s;
    QTest::newRow("dd") << march << DatePattern::Day << u"09"_s;
    // The weekday patterns write the day without padding, so the March row gives "9" where the Day
    // pattern gives "09".
    QTest::newRow("yMMMEd") << december << DatePattern::WeekdayMonthDay << u"Mon, Dec 14, 2026"_s;
    QTest::newRow("yMMMEd, one-digit day")
        << march << DatePattern::WeekdayMonthDay << u"Mon, Mar 9, 2026"_s;
    // No space after the comma: the expected text follows the pattern's characters exactly.
    QTest::newRow("EEE,d MMM y") << december << DatePattern::WeekdayDayMonth
                                 << u"Mon,14 Dec 2026"_s;
    QTest::newRow("EEE,d MMM y, one-digit day")
        << march << DatePattern::WeekdayDayMonth << u"Mon,9 Mar 2026"_s;
}

void DatesTest::patternsOfToday()
{
    QFETCH(QDateTime, now);
    QFETCH(DatePattern, pattern);
    QFETCH(QString, text);

    Clock::setFixed(now);
    QCOMPARE(formatDate(Clock::today(), pattern), text);
}

void DatesTest::fixedClock()
{
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 59));
    Clock::setFixed(when);
    QCOMPARE(Clock::now(), when);
    // Twenty milliseconds pass, yet the exact same moment must come back.
    QTest::qWait(20);
    QCOMPARE(Clock::now(), when); // does not move on its own

    Clock::reset();
    // After reset the clock follows the system time again, checked within one second.
    QVERIFY(qAbs(Clock::now().msecsTo(QDateTime::currentDateTime())) < 1000);
}

void DatesTest::offsetClock()
{
    Clock::setFixed(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    // Three days in milliseconds is 259,200,000; the qint64 first factor makes the whole product
    // 64-bit.
    Clock::setOffset(qint64(3) * 24 * 3600 * 1000); // an offset replaces a fixed time

    const QDateTime expected = QDateTime::currentDateTime().addDays(3);
    QVERIFY(qAbs(Clock::now().msecsTo(expected)) < 1000);
    // The shifted time keeps local time rather than switching to UTC or an offset spec.
    QCOMPARE(Clock::now().timeSpec(), Qt::LocalTime);
}

QTEST_GUILESS_MAIN(DatesTest)
#include "tst_dates.moc"
