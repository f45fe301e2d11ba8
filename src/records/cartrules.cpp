/*
 * Holds the counter cart's rules over ServerRow lines, which are copies of catalogue rows whose
 * quantity `qt` and prices are kept as whole-number text. Lookups find a line by barcode, or by
 * barcode and size. Quantity edits parse `qt`, check it against the line's bound and write it back
 * as text. Price edits refuse any price below the purchase price `prixg`. Totals multiply price by
 * quantity line by line and stop at the first line that fails.
 */
#include "records/cartrules.h"

#include "records/numberformat.h"
#include "records/numbers.h"

#include <algorithm>

namespace shop::cart {
namespace {

const QString kCodebar = QStringLiteral("codebar");
const QString kQt = QStringLiteral("qt");
const QString kPrixt = QStringLiteral("prixt");

// A missing or non-text key fails with a message that names the key; otherwise the result is
// whatever parseWhole gives.
Result<qint64> wholeKey(const ServerRow& row, QStringView key)
{
    const std::optional<QString> text = row.text(key);
    if (!text)
        return Failure{u"key \"" + key + u"\" is missing or not text"};
    return parseWhole(*text);
}

Result<double> realKey(const ServerRow& row, QStringView key)
{
    const std::optional<QString> text = row.text(key);
    if (!text)
        return Failure{QString::fromUtf16(invalidDouble)};
    return parseReal(*text);
}

} // namespace

// The U+001F separator keeps barcode "12" with size "3" apart from barcode "1" with size "23".
QString lineKey(const ServerRow& line)
{
    return line.value(kCodebar) + QChar(0x1f) + line.value(u"taille");
}

QString nameWithSize(const ServerRow& line)
{
    const QString size = line.value(u"taille").trimmed();
    const QString name = line.value(u"nomproduit");
    // A size of the text "null" counts as no size, so the bare name is shown.
    return size.isEmpty() || size == u"null" ? name : name + u" \u2014 " + size;
}

qsizetype findLine(const QList<ServerRow>& cart, const QString& barcode, const QString& size)
{
    for (qsizetype i = 0; i < cart.size(); ++i) {
        if (cart[i].value(kCodebar) == barcode && cart[i].value(u"taille") == size)
            return i;
    }
    return -1;
}

// Compares text(), so a row without a `codebar` text never matches, even an empty barcode.
qsizetype findProduct(const QList<ServerRow>& rows, const QString& barcode)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].text(kCodebar) == barcode)
            return i;
    }
    return -1;
}

QHash<QString, qsizetype> barcodeIndex(const QList<ServerRow>& rows)
{
    QHash<QString, qsizetype> index;
    index.reserve(rows.size());
    // Walks from the end, so an earlier row overwrites a later one that has the same barcode. For
    // rows [A, B, A'] the code of A maps to 0.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        index.insert(rows[i].value(kCodebar), i); // the first row wins
    return index;
}

namespace {

// The barcode of a sale line of its active lot, counted by the last-piece rule.
std::optional<QString> soldBarcode(const ServerRow& line)
{
    static const QString etat = QStringLiteral("etat");
    static const QString treu = QStringLiteral("treu");
    // Only lines whose `etat` is "treu" count. A counted line without a `codebar` text yields
    // none, which equals no barcode.
    if (line.text(etat) != treu)
        return std::nullopt;
    return line.text(kCodebar);
}

} // namespace

qsizetype soldCount(const QList<ServerRow>& sales, const QString& barcode)
{
    qsizetype sold = 0;
    for (const ServerRow& line : sales) {
        if (soldBarcode(line) == barcode)
            ++sold;
    }
    return sold;
}

// The same rule as soldCount, made for every barcode in one pass.
QHash<QString, qsizetype> soldCounts(const QList<ServerRow>& sales)
{
    QHash<QString, qsizetype> sold;
    for (const ServerRow& line : sales) {
        if (const std::optional<QString> barcode = soldBarcode(line))
            ++sold[*barcode];
    }
    return sold;
}

Result<bool> isLastPiece(const ServerRow& product, const QList<ServerRow>& sales)
{
    return isLastPiece(product, soldCount(sales, product.value(kCodebar)));
}

Result<bool> isLastPiece(const ServerRow& product, qsizetype sold)
{
    const Result<qint64> stock = wholeKey(product, u"stock");
    if (!stock)
        return Failure{stock.error()};
    // A `stock` of 5 with 4 sold is the last piece; a `stock` that is not whole fails instead of
    // answering false.
    return *stock == sold + 1;
}

ServerRow newLine(ServerRow product)
{
    product.insert(kQt, QStringLiteral("1"));
    product.insert(QStringLiteral("verssement"), QStringLiteral("0"));
    product.insert(QStringLiteral("cridi"), QStringLiteral("0"));
    return product;
}

Result<qsizetype> addByBarcode(Cart& cart, const ServerRow& product,
                               const std::optional<QString>& size)
{
    // The price is checked only so that a product without a whole `prixt` leaves the cart
    // untouched.
    const Result<qint64> price = wholeKey(product, kPrixt);
    if (!price)
        return Failure{price.error()};
    const QString codebar = product.value(kCodebar);
    // Without a size, the first line of the barcode is raised, whatever its size.
    const qsizetype at = size ? findLine(cart, codebar, *size) : findProduct(cart, codebar);
    if (at >= 0) {
        const Result<qint64> raised = raiseQuantity(cart[at]);
        if (!raised)
            return Failure{raised.error()};
        return at;
    }
    ServerRow line = newLine(product);
    if (size)
        line.insert(QStringLiteral("taille"), *size);
    cart.append(line);
    return cart.size() - 1;
}

bool changeSize(Cart& cart, qsizetype index, const QString& size)
{
    const QString codebar = cart.at(index).value(kCodebar);
    // When either quantity cannot be read, the loop breaks and only the size changes, which leaves
    // two lines with the same barcode and size.
    const Result<qint64> pieces = wholeKey(cart.at(index), kQt);
    for (qsizetype i = 0; i < cart.size(); ++i) {
        ServerRow& other = cart[i];
        if (i == index || other.value(kCodebar) != codebar || other.text(u"taille") != size)
            continue;
        const Result<qint64> quantity = wholeKey(other, kQt);
        if (!pieces || !quantity)
            break;
        // Worked case: the moved line has 2, the other has 3 and a stock of 4. Since 2 > 4 − 3,
        // the change is refused and both lines stay as they were.
        if (*pieces > quantityBound(other) - *quantity)
            return false;
        other.insert(kQt, formatWhole(*quantity + *pieces));
        // The merged line is removed, so every index past `index` moves down by one.
        cart.removeAt(index);
        return true;
    }
    cart[index].insert(QStringLiteral("taille"), size);
    return true;
}

qint64 quantityBound(const ServerRow& line)
{
    const Result<qint64> stock = wholeKey(line, u"stock");
    // A stock below 1, or one that cannot be read, bounds the line by kMostPieces instead.
    return stock && *stock >= 1 ? *stock : kMostPieces;
}

qint64 piecesLeft(const ServerRow& line)
{
    const Result<qint64> quantity = wholeKey(line, kQt);
    // A `qt` that cannot be read leaves 0 pieces.
    return quantity ? std::max<qint64>(0, quantityBound(line) - *quantity) : 0;
}

// Typed text may be negative as long as the sum stays at 0 or more. With qt 3 and stock 5, "3" is
// refused (3 > 2), "2" gives 5 and "-4" is refused.
Result<qint64> addQuantity(ServerRow& line, QStringView typed)
{
    const Result<qint64> added = parseWhole(typed);
    if (!added)
        return Failure{added.error()};
    const Result<qint64> quantity = wholeKey(line, kQt);
    if (!quantity)
        return Failure{quantity.error()};
    // Compared as what is left, so that no sum can overflow.
    if (*added > quantityBound(line) - *quantity)
        return Failure{QStringLiteral("more pieces than the line may hold")};
    const qint64 sum = *quantity + *added;
    if (sum < 0)
        return Failure{QStringLiteral("a quantity below 0 is refused")};
    line.insert(kQt, formatWhole(sum));
    return sum;
}

Result<qint64> raiseQuantity(ServerRow& line)
{
    return addQuantity(line, u"1");
}

Result<bool> lowerQuantity(Cart& cart, qsizetype index)
{
    const Result<qint64> quantity = wholeKey(cart[index], kQt);
    if (!quantity)
        return Failure{quantity.error()};
    // A quantity of 1 or less removes the line and returns true. Any other quantity is lowered by
    // one and returns false.
    if (*quantity - 1 < 1) {
        cart.removeAt(index);
        return true;
    }
    cart[index].insert(kQt, formatWhole(*quantity - 1));
    return false;
}

Result<qint64> setQuantity(ServerRow& line, QStringView typed)
{
    const Result<qint64> quantity = parseWhole(typed);
    if (!quantity)
        return Failure{quantity.error()};
    // A quantity of 0 is accepted and keeps the line in the cart.
    if (*quantity < 0)
        return Failure{QStringLiteral("a quantity below 0 is refused")};
    if (*quantity > quantityBound(line))
        return Failure{QStringLiteral("more pieces than the line may hold")};
    line.insert(kQt, formatWhole(*quantity));
    return *quantity;
}

namespace {

Result<qint64> lineAmount(const ServerRow& line)
{
    const Result<qint64> price = wholeKey(line, kPrixt);
    if (!price)
        return Failure{price.error()};
    const Result<qint64> quantity = wholeKey(line, kQt);
    if (!quantity)
        return Failure{quantity.error()};
    return multiplyWhole(*price, *quantity);
}

} // namespace

Result<qint64> removeLine(Cart& cart, qsizetype index, qint64 total)
{
    const Result<qint64> amount = lineAmount(cart[index]);
    if (!amount)
        return Failure{amount.error()};
    cart.removeAt(index);
    const qint64 left = total - *amount;
    // Removing the last line, or a result at or below 0, gives 0. For example, a total of 500 less
    // a line of 300 gives 200.
    return left > 0 && !cart.isEmpty() ? left : 0;
}

KeptPriceChange changePrice(ServerRow& line, QStringView typed, qint64 total)
{
    const Result<qint64> before = lineAmount(line);
    if (!before)
        return {PriceChange::Unchecked, total};
    // The copy restores the line when the new amount cannot be computed, so the line and the total
    // stay in step.
    const ServerRow old = line;
    const PriceChange change = changePrice(line, typed);
    if (change != PriceChange::Changed)
        return {change, total};
    const Result<qint64> after = lineAmount(line);
    if (!after) {
        line = old;
        return {PriceChange::Unchecked, total};
    }
    // With qt 2 and a price moved from 100 to 150, the line goes from 200 to 300, and a total of
    // 500 becomes 500 − (200 − 300) = 600.
    return {change, total - (*before - *after)};
}

Result<QString> offeredPrice(const ServerRow& line)
{
    const Result<qint64> reduced = wholeKey(line, u"prixt2");
    if (!reduced)
        return Failure{reduced.error()};
    return formatWhole(*reduced);
}

PriceChange changePrice(ServerRow& line, QStringView typed)
{
    const Result<qint64> purchase = wholeKey(line, u"prixg");
    if (!purchase)
        return PriceChange::Unchecked;
    const Result<qint64> price = parseWhole(typed);
    // A price equal to `prixg` is accepted; with `prixg` 80 and "100" typed, `priixbini` becomes
    // 20.
    if (typed.isEmpty() || !price || *price < *purchase)
        return PriceChange::Refused;
    line.insert(kPrixt, formatWhole(*price));
    line.insert(QStringLiteral("priixbini"), formatWhole(*price - *purchase));
    return PriceChange::Changed;
}

PriceRefusal refusalOf(const ServerRow& line, QStringView typed)
{
    if (typed.isEmpty())
        return PriceRefusal::Empty;
    // Any text that does not parse as a whole number is reported as TooLarge.
    return parseWhole(typed) ? PriceRefusal::BelowCost : PriceRefusal::TooLarge;
}

// `element` receives each line's amount in cart order. On the first failure the error is set, and
// total and element keep only the lines before it.
Total data(const Cart& cart)
{
    Total sum;
    for (const ServerRow& line : cart) {
        const Result<qint64> price = wholeKey(line, kPrixt);
        const Result<qint64> quantity = wholeKey(line, kQt);
        Result<qint64> amount = price && quantity
                                    ? multiplyWhole(*price, *quantity)
                                    : Failure{price ? quantity.error() : price.error()};
        qint64 next = 0;
        // A sum that overflows qint64 is reported with the invalidNumber message rather than the
        // line's own error.
        if (!amount || __builtin_add_overflow(sum.total, *amount, &next)) {
            sum.error = amount ? QString::fromUtf16(invalidNumber) : amount.error();
            return sum;
        }
        sum.total = next;
        sum.element.append(*amount);
    }
    return sum;
}

// Parses reals, so unlike data() it still gives text for fractional values. It gives an empty
// string when either key cannot be read.
QString lineAmountText(const ServerRow& line)
{
    const Result<double> price = realKey(line, kPrixt);
    const Result<double> quantity = realKey(line, kQt);
    return price && quantity ? formatReal(*price * *quantity) : QString();
}

QString paidText(const ServerRow& line)
{
    const Result<double> paid = realKey(line, u"verssement");
    return paid ? formatReal(*paid) : QString();
}

} // namespace shop::cart
