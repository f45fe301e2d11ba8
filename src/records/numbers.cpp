#include "records/numbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace shop {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The number part of a text: blanks around it dropped, and a leading '+' that from_chars
// would refuse; an empty view when nothing number-like is left.
QStringView numberPart(QStringView text)
{
    text = trimmedBlanks(text);
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
        if (text.startsWith(u'+') || text.startsWith(u'-'))
            return {};
    }
    return text;
}

// The text as ASCII bytes in the buffer; false when a character is not ASCII or the text is
// too long to be any number we read.
bool toAscii(QStringView text, char (&buffer)[64], std::string_view& out)
{
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer))
        return false;
    qsizetype n = 0;
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
        buffer[n++] = char(c.unicode());
    }
    out = std::string_view(buffer, size_t(n));
    return true;
}

} // namespace

Result<qint64> parseWhole(QStringView text)
{
    // Made only when needed: the whole-list figures parse millions of values.
    const auto failure = [] { return Failure{QString::fromUtf16(invalidNumber)}; };
    char buffer[64];
    std::string_view ascii;
    if (!toAscii(numberPart(text), buffer, ascii))
        return failure();
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return failure();
    return value;
}

Result<double> parseReal(QStringView text)
{
    const auto failure = [] { return Failure{QString::fromUtf16(invalidDouble)}; };
    char buffer[64];
    std::string_view ascii;
    if (!toAscii(numberPart(text), buffer, ascii))
        return failure();
    // from_chars would read "inf", "nan" and hexadecimal digits after "0x"; only decimal
    // digits, sign, point and exponent belong to a number here.
    for (char c : ascii) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed)
            return failure();
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                           std::chars_format::general);
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return failure();
    return value;
}

Result<qint64> truncateToWhole(double value)
{
    // 2^63 is exact as a double; every double below it in magnitude fits after truncation.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return Failure{QString::fromUtf16(invalidNumber)};
    return static_cast<qint64>(std::trunc(value));
}

Result<qint64> multiplyWhole(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return Failure{QStringLiteral("Number too large")};
    return product;
}

} // namespace shop
