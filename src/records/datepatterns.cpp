/*
 * Renders a QDate as one of the program's fixed date texts: a lambda picks the Qt format string
 * for the pattern, and the C locale renders it.
 */
#include "records/datepatterns.h"

#include <QLocale>

namespace shop {

QString formatDate(const QDate& date, DatePattern pattern)
{
    // The lambda is called at once; "dd" pads day 4 to "04", while "d" in the weekday patterns
    // gives "4".
    const auto format = [pattern] {
        switch (pattern) {
        case DatePattern::YearMonthDay:
            return QStringLiteral("yyyy-MM-dd");
        case DatePattern::YearMonth:
            return QStringLiteral("yyyy-MM");
        case DatePattern::Year:
            return QStringLiteral("yyyy");
        case DatePattern::Month:
            return QStringLiteral("MM");
        case DatePattern::Day:
            return QStringLiteral("dd");
        case DatePattern::WeekdayMonthDay:
            return QStringLiteral("ddd, MMM d, yyyy");
        case DatePattern::WeekdayDayMonth:
            return QStringLiteral("ddd,d MMM yyyy");
        }
        // Only reached for a value outside the listed enumerators.
        return QString();
    }();
    // The C locale gives English day and month names on every system.
    return QLocale::c().toString(date, format);
}

} // namespace shop
