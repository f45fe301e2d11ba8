#pragma once

#include <QString>

namespace shop {

// Number texts as the program writes them on screen, in documents and to the server. Always
// with '.' and no thousands separator, whatever the system locale.

// The shortest text that reads back as the same double, with ".0" on whole values:
// 150 -> "150.0", 0.1 -> "0.1", -0.0 -> "-0.0". Plain decimals from 1e-6 up to below 1e21,
// exponent form outside that range: 1e21 -> "1e+21", 1.5e-7 -> "1.5e-7". NaN -> "NaN",
// infinities -> "Infinity" and "-Infinity".
QString formatReal(double value);

// Plain decimal digits with a '-' when negative.
QString formatWhole(qint64 value);

// Two decimals, rounded to nearest: 1234.5 -> "1234.50". Never "-0.00".
QString formatMoney(double value);

} // namespace shop
