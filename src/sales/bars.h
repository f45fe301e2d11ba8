#pragma once

#include "sales/figures.h"

#include <QDate>
#include <QList>
#include <QString>

// The bars of the month and year charts, computed from the period's sale lines.
namespace shop::dash {

// One bar: the month (1-12) or day (1-31) number without a leading zero, and the amount sold
// then, less what its returns gave back (below 0 when they gave back more).
struct salery {
    QString label;
    qint64 amount = 0;
    bool operator==(const salery&) const = default;
};

// A line adds prixt × qt, plus `verssement` when that is 1 or more, all whole numbers, to the
// bar of its period. Only lines of `today`'s year (`mois` "yyyy-MM") or month (`date`
// "yyyy-MM-dd") count; a returned sale counts on its day and what was given back comes off
// the day of the return (sale::lineCount). The bars are 12 or 31, a negative total stays
// negative, and a day the month lacks stays 0.
//
// A line with a value that is not a whole number, or whose amount leaves 64 bits, stops the
// bars at its own: the bars before it are given, that one and the later ones are missing, and
// the error says why.
Partial<QList<salery>> yearBars(const QList<ServerRow>& lines, const QDate& today);
Partial<QList<salery>> monthBars(const QList<ServerRow>& lines, const QDate& today);

} // namespace shop::dash
