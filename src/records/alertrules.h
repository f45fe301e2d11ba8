#pragma once

#include "records/serverrow.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The stock and expiry alerts: which catalogue rows (`ProductLot` rows of vessale.php) the
// home badges, the alert pages and the second counter's badges and warnings list.
//
// The rules read `codebar`, `stock` and `exp` of the catalogue and only `codebar` of the sale
// lines (venteh.php). They never throw and never stop early: a catalogue row whose `stock` is
// not a whole number is skipped with a console line, so one bad row hides no later alert.
// Selected rows are the catalogue rows themselves, in catalogue order, each at most once.
//
// The sold count here is every sale line of the barcode, each line one whatever its `qt`,
// `etat` or `retour`. The counter's scan warning (cart::soldCount) counts only the lines of the
// active lot: the two are different rules on purpose and must not be swapped. The second
// counter's badge is lastPiece() below, over every line.
namespace shop::alerts {

// The sold count of each catalogue row, index for index: the sale lines whose `codebar` text
// equals the row's (0 for a row without a `codebar` text). Made once per run, in one pass over
// the sale lines, and handed to the rules of that run with the same catalogue.
using SoldCounts = QList<qsizetype>;
SoldCounts soldCounts(const QList<ServerRow>& catalogue, const QList<ServerRow>& sales);

// Low stock: rows whose `stock` less their sold count is at most threshold. An unset threshold
// selects nothing.
QList<ServerRow> lowStock(const QList<ServerRow>& catalogue, const SoldCounts& sold,
                          std::optional<qint64> threshold);

// Last piece (second counter): rows with exactly one unit left, `stock` = sold count + 1.
QList<ServerRow> lastPiece(const QList<ServerRow>& catalogue, const SoldCounts& sold);

// The `exp` text months ahead of today: same day of the month, the month moved forward with
// at most one change to the next year ("yyyy-MM-dd"). None when the month lands outside 1 to
// 12 or the day does not exist in the target month: such a run selects nothing.
std::optional<QString> expiryAheadTarget(QDate today, qint64 months);

// The `exp` text months back from today within today's year: none when the month lands
// outside 1 to 12 or the day does not exist.
std::optional<QString> expiryBackTarget(QDate today, qint64 months);

// Rows whose `exp` is the target months ahead of today. Unset months select nothing (the home
// screen counts unset as 0 and passes 0).
QList<ServerRow> expiringAhead(const QList<ServerRow>& catalogue, QDate today,
                               std::optional<qint64> months);

// Rows whose `exp` is the target months back from today (second counter: each one gets its
// own expired-product warning). Unset months select nothing.
QList<ServerRow> expiredBack(const QList<ServerRow>& catalogue, QDate today,
                             std::optional<qint64> months);

} // namespace shop::alerts
