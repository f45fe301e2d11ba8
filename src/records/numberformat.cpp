/*
 * Turns doubles and whole numbers into texts that ignore the system locale. formatReal takes the
 * shortest round-trip digits from std::to_chars in exponent form, strips the sign and point, and
 * lays them out as a plain decimal or an exponent text depending on where the decimal point falls.
 * formatMoney rounds to two decimals through QString::number.
 */
#include "records/numberformat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace shop {

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in exponent form, e.g. "-1.5e-07".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits = text.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); // the point after the first digit

    // pointAt: where the decimal point goes among the digits (value = 0.digits × 10^pointAt).
    const int k = int(digits.size());
    // For example, 150 gives "1.5e+02", so digits is "15", the exponent is 2 and pointAt is 3.
    // Since pointAt is at least k (2), the first branch pads one zero and gives "150.0".
    const int pointAt = exponent + 1;
    std::string out;
    if (pointAt >= k && pointAt <= 21) {
        out = digits + std::string(size_t(pointAt - k), '0') + ".0";
    } else if (pointAt > 0 && pointAt <= 21) {
        out = digits.substr(0, size_t(pointAt)) + '.' + digits.substr(size_t(pointAt));
    } else if (pointAt > -6 && pointAt <= 0) {
        // 1e-6 gives pointAt -5 and comes out as "0.000001", while 1.5e-7 gives pointAt -6 and
        // falls through to the exponent form "1.5e-7".
        out = "0." + std::string(size_t(-pointAt), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString formatWhole(qint64 value)
{
    return QString::number(value);
}

QString formatMoney(double value)
{
    QString text = QString::number(value, 'f', 2);
    // A small negative such as -0.001 rounds to "-0.00", so the sign is dropped.
    if (text == u"-0.00")
        text.remove(0, 1);
    return text;
}

} // namespace shop
