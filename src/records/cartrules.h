#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QHash>
#include <QList>

#include <QString>
#include <QStringView>
#include <optional>

// A cart as plain data, and the rules that change it: both counters and the repair intake
// keep theirs with them. A cart line is a catalogue row (a `ProductLot` of vessale.php) with
// the keys the counter adds: `qt`, `verssement`, `cridi` and, in a clothing shop, `taille`.
// Prices and quantities are whole numbers written as decimal text; a value that does not
// parse ends the rule that needed it and changes nothing.
namespace shop::cart {

using Cart = QList<ServerRow>;

// The first row whose `codebar` is exactly barcode (case and spaces count), or -1.
qsizetype findProduct(const QList<ServerRow>& rows, const QString& barcode);

// A cart line's identity: its product and its size (a clothing shop's sizes of one product are
// lines of their own; elsewhere every line of a product has the same size).
QString lineKey(const ServerRow& line);
// A line's product name with its size after it ("Jean — M"), so that the M line and the L
// line of one product read apart; the name alone for a line without a size ("null").
QString nameWithSize(const ServerRow& line);
// The cart line of that product and size, or -1.
qsizetype findLine(const QList<ServerRow>& cart, const QString& barcode, const QString& size);

// The position of each barcode's first catalogue row, so that every keystroke of a scan looks
// its text up instead of passing over the catalogue.
QHash<QString, qsizetype> barcodeIndex(const QList<ServerRow>& rows);

// How many sale lines of that barcode belong to its active lot (`etat` "treu"): each line
// counts once, whatever its quantity.
qsizetype soldCount(const QList<ServerRow>& sales, const QString& barcode);

// The sold count of every barcode that has one, in one pass over the sale lines: a large
// shop's list is read once per load instead of once per scan.
QHash<QString, qsizetype> soldCounts(const QList<ServerRow>& sales);

// The last-piece rule: the product's `stock` is exactly one more than its sold count. Fails
// when `stock` is not a whole number.
Result<bool> isLastPiece(const ServerRow& product, const QList<ServerRow>& sales);
Result<bool> isLastPiece(const ServerRow& product, qsizetype sold);

// The product as a new cart line: `qt` "1", `verssement` "0", `cridi` "0".
ServerRow newLine(ServerRow product);

// The scan: one piece more on the product's line, or a new line at the end. Fails, leaving
// the cart as it was, when the product's `prixt` or the line's `qt` is not a whole number.
// Answers the index of the line. With a `size` (a clothing shop), the line is the product's
// line of that size, and a new line takes it.
Result<qsizetype> addByBarcode(Cart& cart, const ServerRow& product,
                               const std::optional<QString>& size = std::nullopt);

// The most pieces a line may hold: the product's `stock` when the catalogue knows it (a whole
// number of 1 or more), else 9,999, a count a shop meets where a scanned barcode taken for a
// quantity does not.
inline constexpr qint64 kMostPieces = 9999;
qint64 quantityBound(const ServerRow& line);
// How many pieces more the line may take: its bound less its `qt` (0 when `qt` does not parse).
qint64 piecesLeft(const ServerRow& line);

// The added-quantity prompt: adds the typed whole number (negative lowers) to `qt`. Refused,
// and the line left unchanged, when the text or `qt` is not a whole number, or when the result
// would be below 0 or above the line's bound. Answers the new quantity.
Result<qint64> addQuantity(ServerRow& line, QStringView typed);

// The size dialog of line `index`: the line takes `size`; when the product has a line of that
// size already, the pieces join it and this line leaves the cart. Answers false, changing
// nothing, when the joined line would hold more than its bound.
bool changeSize(Cart& cart, qsizetype index, const QString& size);

// The plus button: `qt` + 1, refused at the line's bound.
Result<qint64> raiseQuantity(ServerRow& line);
// The minus button: `qt` − 1, and the line leaves the cart when that is below 1. Answers
// whether the line was removed.
Result<bool> lowerQuantity(Cart& cart, qsizetype index);

// The quantity dialog of the second counter: `qt` becomes the typed whole number. Refused, and
// the line left unchanged, unless the text is a whole number from 0 to the line's bound; 0
// keeps the line.
Result<qint64> setQuantity(ServerRow& line, QStringView typed);

// The price the price dialog offers: the line's reduced price `prixt2` as plain decimal.
Result<QString> offeredPrice(const ServerRow& line);

enum class PriceChange {
    Changed,   // `prixt` is the typed price and `priixbini` the typed price − `prixg`
    Refused,   // empty, or below the purchase price: "Text est vide"
    Unchecked, // the line's `prixg` is not a whole number: nothing changes, no message
};
PriceChange changePrice(ServerRow& line, QStringView typed);

// Why the price dialog refused a typed price, so that the seller is told what to change.
enum class PriceRefusal {
    Empty,     // nothing typed
    TooLarge,  // digits beyond the largest whole number (a 20-digit number)
    BelowCost, // below the line's purchase price `prixg`
};
PriceRefusal refusalOf(const ServerRow& line, QStringView typed);

// The second counter keeps its total instead of summing the cart at each redraw: its delete
// and price change move the total by the line's amount, so the total seen before stays the
// base. A line whose amounts do not parse fails and changes nothing.

// Delete: removes the line and answers the total less its amount, 0 when that is not above 0
// or the cart is now empty.
Result<qint64> removeLine(Cart& cart, qsizetype index, qint64 total);

// The price dialog's change on a kept total: answers the total moved by the difference of the
// line's amounts before and after, or nothing when the price was refused or unchecked.
struct KeptPriceChange {
    PriceChange change = PriceChange::Unchecked;
    qint64 total = 0;
};
KeptPriceChange changePrice(ServerRow& line, QStringView typed, qint64 total);

// The cart total (`data`): the sum of `prixt` × `qt` as whole numbers. A line that does not
// parse stops the sum there: the total of the lines before it, and the reason.
struct Total {
    qint64 total = 0;
    QList<qint64> element; // the line totals summed, in cart order
    QString error;         // empty when every line parsed
};
Total data(const Cart& cart);

// The cart table's texts of a line: `prixt` × `qt` and `verssement`, read as real numbers
// and written as reals (1500.0); empty when a value does not parse.
QString lineAmountText(const ServerRow& line);
QString paidText(const ServerRow& line);

} // namespace shop::cart
