#pragma once

#include <QDate>
#include <QString>

namespace shop {

// The date texts the program writes and compares. Stored keys (`date`, `mois`, `anne`,
// `yearr`) and printed dates are always English and zero-padded, whatever the system locale.
enum class DatePattern {
    YearMonthDay,    // "yyyy-MM-dd"   2026-12-04
    YearMonth,       // "yyyy-MM"      2026-12
    Year,            // "yyyy"         2026
    Month,           // "MM"           12
    Day,             // "dd"           04
    WeekdayMonthDay, // "yMMMEd"       Fri, Dec 4, 2026
    WeekdayDayMonth, // "EEE,d MMM y"  Fri,4 Dec 2026
};

QString formatDate(const QDate& date, DatePattern pattern);

} // namespace shop
