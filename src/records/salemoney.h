#pragma once

#include "records/result.h"
#include "records/serverrow.h"

// How a sale line counts in money, for every screen that adds sale lines up.
//
// A return is stored in up to two rows. retour.php marks the sold line: its `retour` becomes
// its own unit price. Every return but the ones of today's lines by bon and from the today's
// panel also records a return line first: the sold line's values under the name "…(R)", the
// product's barcode as `numbon` and the unit price as `retour`. Counting both, or the unit
// price alone, gives the money back twice or short of the quantity; so the money is counted
// on the marked sold line only, once, whichever path took the product back.
namespace shop::sale {

enum class LineKind {
    Sale,       // a sale that stands: its money is takings
    Returned,   // a sold line marked returned: no takings, its money was given back
    ReturnLine, // the record of a return: counts nothing
};

// The kind of a line whose `retour` was read as `retour`. Only a line with `retour` above 0 is
// looked at further.
LineKind lineKind(const ServerRow& line, double retour);

// The kind and the money given back: `retour` × `qt` of a returned line, 0 otherwise. A line
// without `retour` is a sale; fails when `retour` (or the `qt` of a returned line) does not
// read as a number.
struct LineReturn {
    LineKind kind = LineKind::Sale;
    double givenBack = 0;
};
Result<LineReturn> lineReturn(const ServerRow& line);
// The same, for a reader that has read `retour` and `qt` already.
LineReturn lineReturn(const ServerRow& line, double retour, double qt);

} // namespace shop::sale
