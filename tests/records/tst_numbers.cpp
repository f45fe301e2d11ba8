/*
 * Checks the shop number helpers with Qt Test data-driven slots: strict parsing of whole and real
 * texts, truncating a double to a 64-bit whole, overflow-checked multiplication, and the text
 * written for reals and money. Each *_data slot builds a table of named rows. Its partner slot
 * runs once per row, fetches the columns by name and compares the Result's ok flag, then the
 * value, and for the parsers also the error text. One more slot feeds formatReal's output straight
 * back into parseReal, so the two must agree. The money slot changes the default locale while it
 * runs.
 */
#include "records/numberformat.h"
#include "records/numbers.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace shop;
using namespace Qt::StringLiterals;

// Strict reading of server numbers and the texts the program writes back.
class NumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void parseWhole_data();
    void parseWhole();
    void parseReal_data();
    void parseReal();
    void truncateToWhole_data();
    void truncateToWhole();
    void multiplyWhole_data();
    void multiplyWhole();
    void formatReal_data();
    void formatReal();
    void formatRealReadsBack();
    void formatMoney_data();
    void formatMoney();
};

// The value column is read only for rows that expect success. The accepted texts are ASCII decimal
// digits with an optional sign, covering the full qint64 range.
void NumbersTest::parseWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    QTest::newRow("zero") << u"0"_s << true << qint64(0);
    QTest::newRow("plain") << u"150"_s << true << qint64(150);
    QTest::newRow("negative") << u"-7"_s << true << qint64(-7);
    QTest::newRow("plus sign") << u"+7"_s << true << qint64(7);
    QTest::newRow("leading zeros kept as value")
        << u"0012457545421"_s << true << qint64(12457545421);
    // A space or tab around the digits is trimmed, yet the last row rejects a trailing new line,
    // so not every whitespace character counts as a blank here.
    QTest::newRow("blank around") << u" 0\t"_s << true << qint64(0);
    QTest::newRow("largest") << u"9223372036854775807"_s << true
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << u"-9223372036854775808"_s << true
                              << std::numeric_limits<qint64>::min();

    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("blanks only") << u"  "_s << false << qint64(0);
    QTest::newRow("trailing letters") << u"12abc"_s << false << qint64(0);
    QTest::newRow("inner blank") << u"1 2"_s << false << qint64(0);
    QTest::newRow("decimal point") << u"12.0"_s << false << qint64(0);
    QTest::newRow("exponent") << u"1e3"_s << false << qint64(0);
    QTest::newRow("hexadecimal") << u"0x10"_s << false << qint64(0);
    QTest::newRow("two signs") << u"+-1"_s << false << qint64(0);
    QTest::newRow("sign only") << u"-"_s << false << qint64(0);
    // One past qint64's max and one below its min must fail rather than wrap around.
    QTest::newRow("above 64 bits") << u"9223372036854775808"_s << false << qint64(0);
    QTest::newRow("below 64 bits") << u"-9223372036854775809"_s << false << qint64(0);
    // These are Unicode decimal digits, yet only ASCII digits are accepted.
    QTest::newRow("arabic-indic digits") << u"١٢"_s << false << qint64(0);
    QTest::newRow("new line") << u"12\n"_s << false << qint64(0);
}

void NumbersTest::parseWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);

    // A rejected row must also yield exactly this error text, not just a false ok.
    const Result<qint64> parsed = shop::parseWhole(text);
    QCOMPARE(parsed.ok(), ok);
    if (ok)
        QCOMPARE(parsed.value(), value);
    else
        QCOMPARE(parsed.error(), u"Invalid number"_s);
}

void NumbersTest::parseReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << u"150"_s << true << 150.0;
    QTest::newRow("fraction") << u"12.5"_s << true << 12.5;
    QTest::newRow("negative") << u"-0.25"_s << true << -0.25;
    QTest::newRow("plus sign") << u"+1.5"_s << true << 1.5;
    QTest::newRow("no integer part") << u".5"_s << true << 0.5;
    QTest::newRow("no fraction digits") << u"5."_s << true << 5.0;
    QTest::newRow("exponent") << u"2e3"_s << true << 2000.0;
    QTest::newRow("exponent with sign") << u"1E-2"_s << true << 0.01;
    // 1e+21 is the text formatReal writes for 1e21, so the parser must accept an exponent with a
    // plus sign.
    QTest::newRow("as formatted large") << u"1e+21"_s << true << 1e21;
    QTest::newRow("blank around") << u" 3.5 "_s << true << 3.5;

    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("word") << u"abc"_s << false << 0.0;
    QTest::newRow("trailing letters") << u"1.5x"_s << false << 0.0;
    QTest::newRow("comma decimal") << u"1,5"_s << false << 0.0;
    QTest::newRow("two points") << u"1..2"_s << false << 0.0;
    QTest::newRow("bare exponent") << u"e5"_s << false << 0.0;
    // The non-finite words in any case, and 1e400 (beyond the double range), must all fail.
    QTest::newRow("NaN") << u"NaN"_s << false << 0.0;
    QTest::newRow("nan") << u"nan"_s << false << 0.0;
    QTest::newRow("inf") << u"inf"_s << false << 0.0;
    QTest::newRow("Infinity") << u"Infinity"_s << false << 0.0;
    QTest::newRow("overflow") << u"1e400"_s << false << 0.0;
    QTest::newRow("hexadecimal") << u"0x1p3"_s << false << 0.0;
    QTest::newRow("two signs") << u"+-1"_s << false << 0.0;
}

void NumbersTest::parseReal()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);

    const Result<double> parsed = shop::parseReal(text);
    QCOMPARE(parsed.ok(), ok);
    if (ok)
        QCOMPARE(parsed.value(), value);
    else
        QCOMPARE(parsed.error(), u"Invalid double"_s);
}

void NumbersTest::truncateToWhole_data()
{
    QTest::addColumn<double>("real");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    // Truncation goes toward zero for both signs: 1.9 gives 1, and -1.9 gives -1, not -2.
    QTest::newRow("cuts toward zero") << 1.9 << true << qint64(1);
    QTest::newRow("negative cuts toward zero") << -1.9 << true << qint64(-1);
    // 0.612 × 255 is about 156.06, which truncates to 156.
    QTest::newRow("alpha byte") << 0.612 * 255 << true << qint64(156);
    // 2^63 − 1024 is the largest double below 2^63, so it is the top value that fits. 2^63 itself
    // is one past qint64 max and fails, while -2^63 equals qint64 min and passes.
    QTest::newRow("just below 2^63")
        << 9223372036854774784.0 << true << qint64(9223372036854774784LL);
    QTest::newRow("-2^63") << -9223372036854775808.0 << true << std::numeric_limits<qint64>::min();
    QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
    QTest::newRow("huge") << 1e300 << false << qint64(0);
    QTest::newRow("NaN") << std::nan("") << false << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
}

void NumbersTest::truncateToWhole()
{
    QFETCH(double, real);
    QFETCH(bool, ok);
    QFETCH(qint64, value);

    // Only the ok flag and the value are checked here; the error text is not.
    const Result<qint64> whole = shop::truncateToWhole(real);
    QCOMPARE(whole.ok(), ok);
    if (ok)
        QCOMPARE(whole.value(), value);
}

void NumbersTest::multiplyWhole_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("product");

    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("small") << qint64(3) << qint64(-4) << true << qint64(-12);
    // Largest bon-number factors: 2026 × 12 × 31 × 59 × 59 × 23, then × 611226.
    QTest::newRow("bon number") << qint64(60341241336) << qint64(611226) << true
                                << qint64(36882135576837936);
    // max × 1 still fits. max × 2 and min × -1 both exceed qint64, since min × -1 would be max +
    // 1.
    QTest::newRow("max times one") << max << qint64(1) << true << max;
    QTest::newRow("max times two") << max << qint64(2) << false << qint64(0);
    QTest::newRow("min times minus one") << min << qint64(-1) << false << qint64(0);
    // 2^32 × 2^32 = 2^64, which is past the qint64 range although each factor is small.
    QTest::newRow("two large") << qint64(4294967296) << qint64(4294967296) << false << qint64(0);
}

void NumbersTest::multiplyWhole()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, ok);
    QFETCH(qint64, product);

    const Result<qint64> result = shop::multiplyWhole(a, b);
    QCOMPARE(result.ok(), ok);
    if (ok)
        QCOMPARE(result.value(), product);
}

void NumbersTest::formatReal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Whole values keep a trailing .0 so the text still reads as a real, and -0.0 keeps its sign.
    QTest::newRow("whole gets .0") << 150.0 << u"150.0"_s;
    QTest::newRow("zero") << 0.0 << u"0.0"_s;
    QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
    QTest::newRow("tenth") << 0.1 << u"0.1"_s;
    // Digits are not cut to a fixed precision: 0.1 + 0.2 prints with 17 significant digits, while
    // 0.1 prints as 0.1.
    QTest::newRow("sum shows its error") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("third") << 1.0 / 3 << u"0.3333333333333333"_s;
    QTest::newRow("negative") << -2.5 << u"-2.5"_s;
    QTest::newRow("money-like") << 1234.56 << u"1234.56"_s;
    // Plain notation holds up to 1e20, with zeros padding past the significant digits. From 1e21
    // upward the exponent form with an explicit + is used.
    QTest::newRow("largest plain") << 1e20 << u"100000000000000000000.0"_s;
    QTest::newRow("digits then zeros") << 1.2345678901234568e20 << u"123456789012345680000.0"_s;
    QTest::newRow("exponent from 1e21") << 1e21 << u"1e+21"_s;
    QTest::newRow("exponent with digits") << -1.5e300 << u"-1.5e+300"_s;
    // On the small side, 0.000001 is still plain, but 1.5e-7 switches to an exponent with a minus
    // sign.
    QTest::newRow("smallest plain") << 0.000001 << u"0.000001"_s;
    QTest::newRow("small exponent") << 1.5e-7 << u"1.5e-7"_s;
    // Non-finite values print as words that parseReal rejects, so these texts do not read back.
    QTest::newRow("NaN") << std::nan("") << u"NaN"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << u"-Infinity"_s;
}

void NumbersTest::formatReal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(shop::formatReal(value), text);
}

// Whatever the double, the text reads back to exactly that double.
void NumbersTest::formatRealReadsBack()
{
    // A fixed seed gives the same random values on every run, so a failure can be reproduced.
    QRandomGenerator random(20261204);
    // 2.675 has no exact double. 1e-6 and the value just under 1e21 sit at the edges of plain
    // notation. 5e-324 is the smallest subnormal, and the largest finite double is also included.
    QList<double> values{0.1,
                         2.675,
                         1e-6,
                         9.999999999999999e20,
                         5e-324,
                         std::numeric_limits<double>::max(),
                         123456789.123456789};
    // bounded(-30, 30) excludes 30, so magnitudes run from 1e-30 to 1e29. generateDouble() − 0.5
    // lies in [-0.5, 0.5), which gives values of both signs in both notations.
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::pow(10.0, random.bounded(-30, 30));
        values.append((random.generateDouble() - 0.5) * magnitude);
    }
    for (double value : values) {
        const QString text = shop::formatReal(value);
        const Result<double> back = shop::parseReal(text);
        // The text is passed as the failure message, so the string that failed to parse shows in
        // the log.
        QVERIFY2(back.ok(), qPrintable(text));
        QCOMPARE(back.value(), value);
    }
}

void NumbersTest::formatMoney_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Money always gets two decimals and no grouping, and 12.3456 rounds to 12.35.
    QTest::newRow("two decimals") << 1234.5 << u"1234.50"_s;
    QTest::newRow("no thousands separator") << 1000000.0 << u"1000000.00"_s;
    QTest::newRow("zero") << 0.0 << u"0.00"_s;
    QTest::newRow("rounds up") << 12.3456 << u"12.35"_s;
    QTest::newRow("negative") << -150.0 << u"-150.00"_s;
    // -0.001 rounds to zero and must print as 0.00, without a minus sign.
    QTest::newRow("tiny negative is zero") << -0.001 << u"0.00"_s;
}

void NumbersTest::formatMoney()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The French locale writes a comma decimal and groups thousands, so the expected
    // point-decimal, ungrouped text shows that formatMoney does not follow the default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(shop::formatMoney(value), text);
    // Restoring the C locale keeps the changed default from reaching later tests.
    QLocale::setDefault(QLocale::c());
}

// Runs the tests with a core application and no GUI. The moc include supplies the meta-object code
// for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
