#pragma once

#include "records/serverrow.h"
#include "sales/figures.h"

#include <QColor>
#include <QList>
#include <QString>

namespace shop {
class Language;
}

// The sales history's rules over the sale lines (`venteh.php`) and credit rows (`crid1.php`):
// the period search, its best seller, the text search within the period, and the texts the
// table and the figure cards show.
namespace shop::history {

// The period's figures, all 0 before a search.
struct PeriodFigures {
    double sales = 0;            // takings of the sales that stand (sale::LineKind::Sale)
    double returns = 0;          // money given back for the returned sales, once each
    double profit = 0;           // prixbene × qt, sales that stand
    double avgCostProfit = 0;    // prixbene2 × qt, same lines
    double wholesale = 0;        // prixg × qt, same lines
    double avgCostWholesale = 0; // prixg2 × qt, same lines
    double payments = 0;         // verssement of the sales that stand: what came in
    double credit = 0;           // prixt − cridii over the period's credit rows
    bool operator==(const PeriodFigures&) const = default;
};

// What a period search found. A value that does not read as a real number stops it at that
// line: the lines and sums before it stay, the credit rows are not counted, `error` says why
// and `stoppedIdd` and `stoppedProduct` name the line for a message (empty when a credit
// row stopped it).
struct PeriodResult {
    QList<ServerRow> lines; // in the order of the sale lines, once per matching key
    PeriodFigures figures;
    QString error;
    QString stoppedIdd;
    QString stoppedProduct;
    bool ok() const { return error.isEmpty(); }
};

// The lines whose `date`, `yearr` or `mois` equals `period` exactly (a line counts once per
// key that matches), with their sums; then every credit row whose `date`, `year` or `mois`
// equals it adds its `prixt` − `cridii`. A sale that stands counts `verssement` when it or
// `cridi` is above 0, else `prixt` × `qt`; a returned sale counts only the money given back
// (sale::lineReturn), and a return line nothing, so the takings are what the shop kept.
PeriodResult periodSearch(const QList<ServerRow>& lines, const QList<ServerRow>& credits,
                          const QString& period);

// The best seller among the shown rows: the barcode with the largest sum of `qt` over
// `shown`, named after the last of `lines` with that barcode; of equal sums the later line
// of `lines` wins. With nothing shown it is the last line's name with 0, with no lines the
// empty name. A shown `qt` that is not a whole number stops the walk at the first line of
// its barcode, with `error` set and the value reached before it.
dash::Partial<dash::Seller> bestSeller(const QList<ServerRow>& lines,
                                       const QList<ServerRow>& shown);

// The rows of `lines` whose value under `key`, lower-cased, holds `text` lower-cased, with
// the sum of `prixt` × `qt` (reals) and of `qt` (whole) over them. A row without the key does
// not match. An empty text gives every line and both figures 0. A value that does not parse
// stops the search: `error` is set and `rows` must not be shown.
struct TextSearch {
    QList<ServerRow> rows;
    double total = 0;
    qint64 count = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
TextSearch filterLines(const QList<ServerRow>& lines, const QString& key, const QString& text);

// Starts working out, off the UI thread, what the searches above read of the answer `lines`
// come from (its dates and barcodes numbered, the texts under `searchKey`, and which returns
// a return line records), so that a large shop's first search, typed after the lines arrived,
// finds them ready. Nothing is computed twice: a search that comes sooner waits for, or takes
// over, the pieces it needs.
void prepareSearches(const QList<ServerRow>& lines, const QString& searchKey);
// The same for the text search under another key, once the user picks it.
void prepareTextSearch(const QList<ServerRow>& lines, const QString& searchKey);

// The sales table's thirteen columns, in order.
enum class Cell {
    Product,
    Price,
    Total,
    Wholesale,
    Profit,
    AvgWholesale,
    AvgProfit,
    Time,
    Credit,
    Payment,
    Return,
    Quantity,
    User
};
inline constexpr int kCellCount = 13;
QString heading(Cell cell, const Language& language);
// A cell's text; a value that does not parse shows as stored.
QString cellText(const ServerRow& line, Cell cell);
// A cell's background; invalid for none (and for a value that does not parse). The credit
// cell of a line sold on credit with nothing paid at the counter is deep orange while its
// credit row (found among `credits`, as its return finds it) still owes: once the row is paid
// off or closed by the line's return it is green, as a line that owes nothing.
QColor cellColour(const ServerRow& line, Cell cell, const QList<ServerRow>& credits = {});

// The twelve figure cards: caption and value, in the order of their rows (four to a row).
struct CardText {
    QString caption;
    QString value;
};
struct CardFigures {
    PeriodFigures period;
    // No name until a period sold something: the card then reads as an empty period does.
    dash::Seller bestSeller{QString(), 0};
    double searchTotal = 0;
    qint64 searchCount = 0;
};
inline constexpr int kCardCount = 12;
// Cards of administrators only show fixed texts in place of both caption and value when
// `administrator` is false.
QList<CardText> cardTexts(const CardFigures& figures, bool administrator, const Language& language);

} // namespace shop::history
