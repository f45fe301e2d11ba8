#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// How a sale line counts in money, for every screen that adds sale lines up.
//
// A day's figures are that day's money: a sale counts on its own day as it was paid, a return
// on the day it was made, and what a return gives back is what was paid for the pieces, never
// more. A day already closed never changes because of a later return.
//
// A return is stored in up to two rows. retour.php marks the sold line: its `retour` becomes
// its own unit price. The returns of a product by its barcode, and of an older line by its
// bon, also record a return line first, dated the day of the return: the sold line's values,
// the product's barcode as `numbon` and the unit price as `retour`. The returns of a line of
// the day from its bon or from the today's panel record the mark only. So the sold line keeps
// counting as a sale on its day, and the return counts on its return line's day when one
// records it, else on the marked line's own day. A `retour` typed in the sales history's line
// edit is a price given back on that line: `retour` × `qt`, the rest stays takings.
//
// A line sold on credit brought in what was paid at the counter (`verssement`); later payments
// come in as payment lines on their own days. Its return gives back all that was paid for it,
// at the counter and later: its return line carries that as its `verssement`.
//
// A closed day moves only by an edit of its own line, and only by what the edit changes. A
// return line names the sold line it gives back (`rendu`, the sold line's `idd`, which no
// edit changes), so editing either never pairs or unpairs them. A named return line counts
// by its sold line as that line stands now: a return gives back a whole line (every piece),
// so it takes off that line's profit, costs and pieces, and gives back its price × pieces on
// a cash line, or what was paid for it (its own `verssement`), never more than that price,
// on a line sold on credit. So a cost correction moves profit, never takings: the sale's day
// by +d, the return's day by -d, nothing when both are one day; a price or quantity edit of a
// returned line changes what the sale took in on its day and what its return gave back on
// the return's day, as the edit says. A mark that no return line names, on a line recorded
// since return lines name their lines, is a return of the same day. Return lines made before
// (no `rendu`) are paired by their values (ReturnRecords), as they always were, and count by
// what they recorded.
namespace shop::sale {

enum class LineKind {
    Sale,       // a sale that stands
    Returned,   // a sold line marked returned, or given a return price: still a sale on its day
    ReturnLine, // the record of a return, on the day it was made
};

// The kind of a line whose `retour` was read as `retour`. Only a line with `retour` above 0 is
// looked at further. A return line carries the product's barcode where a sale carries its bon
// number; its "(R)" name is not needed, as a lot edit may rename it.
LineKind lineKind(const ServerRow& line, double retour);
// The same, `retour` read from the line: a line without it is a sale; fails when it does not
// read as a number.
Result<LineKind> lineKind(const ServerRow& line);
// The same from the line's `numbon`, `codebar` and `nomproduit`, for a pass that reads them in
// place. A line without a product (`codebar` "0": a manual entry, a repair delivery) is a
// return line only when its name ends in "(R)".
LineKind lineKind(double retour, std::optional<QStringView> numbon,
                  std::optional<QStringView> codebar,
                  std::optional<QStringView> name = std::nullopt);

// The sold line a named return line gives back, as it stands now: a return line counts by
// these in place of its own copies.
struct NamedLine {
    double prixt = 0, qt = 0, prixbene = 0, prixbene2 = 0, prixg = 0, prixg2 = 0;
};

// What a line adds to the day it is dated, as a share of what its own sale counts in each
// figure: a reader multiplies its own measure of the line (what was paid, prixt × qt, the
// profit ...) by these. A return line that names its sold line carries it (`named`): its
// pieces, profit and costs are then that line's, and its money is reckoned from it by
// lineMoney and givenBackOf.
struct LineCount {
    LineKind kind = LineKind::Sale;
    bool sold = true;        // its sale counts (once, on its day)
    double back = 0;         // the share of the sale given back on this day, 0 to 1
    bool piecesBack = false; // the pieces came back: their profit, costs and units come off too
    std::optional<NamedLine> named;
    // One of the line's figures: its own, or the named line's.
    double qt(double own) const { return named ? named->qt : own; }
    double prixbene(double own) const { return named ? named->prixbene : own; }
};
// Whether a line carrying `retour` above 0 gave its pieces back: the mark of a return (its
// whole price) and a return line do; a lower price typed in the line edit leaves the client
// the pieces.
bool piecesBack(double retour, double prixt);
// `recordedElsewhere`: a marked line whose return a return line records (ReturnRecords).
// `named`: on a return line, the sold line it names as it stands now (ReturnRecords::named),
// when it is found.
LineCount lineCount(LineKind kind, double retour, double prixt, bool recordedElsewhere,
                    const std::optional<NamedLine>& named = std::nullopt);

// The numbers of a line the rule reads.
struct LineNumbers {
    double retour = 0, prixt = 0, qt = 0, verssement = 0, cridi = 0;
};
// What the line's sale brought in: `verssement` when it is not 0 or `cridi` is above 0 (a sale
// on credit, a payment or its correction), else `prixt` × `qt`.
double paid(const LineNumbers& n);
// The numbers a line counts by: a named return line's price, pieces and return are its sold
// line's now (all its pieces back); what was paid stays its own.
LineNumbers counted(const LineCount& count, const LineNumbers& own);

// Money is whole DA on every screen: each line's money is rounded here, once.
double wholeDa(double amount);

// What a line gives back on its day of `amount`, its own measure of the sale (what was paid,
// prixt x qt): its share for a return of the pieces, the typed price x qt (never more than
// `amount`) for a price given back on kept pieces. A named return line never gives back more
// than its sold line's price × pieces now. Whole DA.
double givenBackOf(const LineCount& count, const LineNumbers& numbers, double amount);

// The money of one line on its day, from what was paid, in whole DA.
struct LineMoney {
    LineCount count;
    double takings = 0;   // what its sale brought in (0 for a return line)
    double givenBack = 0; // the money given back on its day
};
LineMoney lineMoney(const LineCount& count, const LineNumbers& numbers);
// The same read from the line; fails when a value it needs does not read as a number. A
// line without `retour` is a sale.
Result<LineMoney> lineMoney(const ServerRow& line, bool recordedElsewhere,
                            const std::optional<NamedLine>& named = std::nullopt);

// What the return of a credit row's line gave back of the row's paid total: `rendu` on a row
// the return closed (`etat` "rendu"), 0 on any other row or when it does not read. The row
// keeps `cridii`, what was paid, for the client's history; the client's paid totals count
// `cridii` less this, what stayed with the shop.
double givenBackOnCredit(const ServerRow& creditRow);

// Which marked sold lines have their return recorded by a return line. A return line that
// names its sold line (`rendu`) records that line's return, whatever their values. One made
// before lines were named is paired by values: it copies
// the sold line's `prixt`, `qt`, `verssement`, `cridi`, `taille` and `prixbene` (its
// `verssement` may be more: what was paid later on the line's credit) and is recorded only for
// a line of an earlier day: it takes, among the lines of its lot (`codebar` and `id`) marked at
// their whole price before it and dated an earlier day, the newest whose values it copies. A
// price typed in the line edit never takes a return line.
// Worked out once per decoded answer (kept with it), and over the given list for rows the
// program built (found again by `idd`).
// The pairs over the rows of one list, by row place: the marked lines whose return a return
// line records, and the sold line each named return line gives back, as it stands now (when
// it is among the rows, marked returned, and its figures read as numbers).
struct ReturnPairs {
    QBitArray elsewhere;
    QHash<qsizetype, NamedLine> named; // by the return line's place; returns are few
    bool recorded(qsizetype place) const
    {
        return place < elsewhere.size() && elsewhere.testBit(place);
    }
    std::optional<NamedLine> namedAt(qsizetype place) const
    {
        if (named.isEmpty())
            return std::nullopt;
        const auto found = named.constFind(place);
        return found == named.cend() ? std::nullopt : std::optional<NamedLine>(*found);
    }
};

class ReturnRecords
{
public:
    explicit ReturnRecords(const QList<ServerRow>& lines);
    bool elsewhere(const ServerRow& line) const;
    // On a return line that names its sold line, that line as it stands now, when found.
    std::optional<NamedLine> named(const ServerRow& line) const;
    // Over every row of one decoded answer, by row place; kept with the answer, so not to be
    // asked from within another thing the answer keeps (RowStore::attached).
    static std::shared_ptr<const ReturnPairs> of(const RowStore& store);

private:
    const ReturnPairs& pairsOf(const RowStore& store) const;
    void build() const;
    QList<ServerRow> m_lines;
    mutable const RowStore* m_store = nullptr;
    mutable std::shared_ptr<const ReturnPairs> m_pairs;
    // For rows the program built, worked out at the first such row: by place in m_lines, and
    // by idd for a row from elsewhere.
    mutable std::optional<ReturnPairs> m_built;
    mutable QHash<QString, bool> m_builtByIdd;
    mutable QHash<QString, NamedLine> m_namedByIdd;
};

} // namespace shop::sale
