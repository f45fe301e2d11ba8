#pragma once

#include "records/result.h"

#include <QStringView>

namespace shop {

// Strict number reading for server values and typed texts.
//
// The whole text must be the number: "12abc", "", "1 2" and values outside the 64-bit range
// fail, and so do NaN and infinities. Spaces and tabs around the number are allowed, as the
// shop's older data sometimes carries them (a barcode " 0"); nothing else is skipped.
// Whole numbers take an optional sign and decimal digits only ("12.0" is not whole).
// Reals take an optional sign, digits with an optional fraction and exponent ("1.5", ".5",
// "2e3"). Decimal separators are always '.', whatever the system locale.

inline constexpr char16_t invalidNumber[] = u"Invalid number";
inline constexpr char16_t invalidDouble[] = u"Invalid double";

// Fails with "Invalid number".
Result<qint64> parseWhole(QStringView text);

// Fails with "Invalid double".
Result<double> parseReal(QStringView text);

// The real cut toward zero, failing when it is NaN, infinite or outside the 64-bit range.
Result<qint64> truncateToWhole(double value);

// a × b, failing instead of overflowing.
Result<qint64> multiplyWhole(qint64 a, qint64 b);

} // namespace shop
