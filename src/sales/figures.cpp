#include "sales/figures.h"

#include "records/numbers.h"

namespace shop::dash {
namespace {

const QString kRetour = QStringLiteral("retour");
const QString kCodebar = QStringLiteral("codebar");
const QString kQt = QStringLiteral("qt");
const QString kEtat = QStringLiteral("etat");
const QString kActive = QStringLiteral("treu");

Result<double> realKey(const ServerRow& row, QStringView key)
{
    const std::optional<QString> text = row.text(key);
    if (!text)
        return Failure{QString::fromUtf16(invalidDouble)};
    return parseReal(*text);
}

Result<qint64> wholeKey(const ServerRow& row, QStringView key)
{
    const std::optional<QString> text = row.text(key);
    if (!text)
        return Failure{QString::fromUtf16(invalidNumber)};
    return parseWhole(*text);
}

} // namespace

Result<bool> isReturn(const ServerRow& line)
{
    const std::optional<QString> text = line.text(kRetour);
    if (!text)
        return !line.contains(kRetour) ? Result<bool>(false) : Failure{QString::fromUtf16(invalidDouble)};
    const Result<double> retour = parseReal(*text);
    if (!retour)
        return Failure{retour.error()};
    return *retour > 0;
}

Partial<QList<double>> sumProducts(const QList<ServerRow>& rows, const QList<ProductKeys>& keys,
                                   bool skipReturns)
{
    Partial<QList<double>> sums;
    sums.value.fill(0.0, keys.size());
    QList<double> products(keys.size());
    for (const ServerRow& row : rows) {
        if (skipReturns) {
            const Result<bool> returned = isReturn(row);
            if (!returned)
                return sums.error = returned.error(), sums;
            if (*returned)
                continue;
        }
        // A row adds its products in the order of the keys; the first bad value ends the sums
        // there, the products before it in that row included.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const Result<double> a = realKey(row, keys[i].a);
            if (!a)
                return sums.error = a.error(), sums;
            const Result<double> b = realKey(row, keys[i].b);
            if (!b)
                return sums.error = b.error(), sums;
            sums.value[i] += *a * *b;
        }
    }
    return sums;
}

Partial<CatalogueFigures> catalogueFigures(const QList<ServerRow>& catalogue)
{
    static const QList<ProductKeys> kPrices = {
        {QStringLiteral("prixt"), QStringLiteral("stock")},
        {QStringLiteral("prixg"), QStringLiteral("stock")},
        {QStringLiteral("prixg2"), QStringLiteral("stock")},
    };
    Partial<CatalogueFigures> figures;
    CatalogueFigures& f = figures.value;
    double* const totals[] = {&f.totalstock, &f.grosstock, &f.grosstock2};
    for (const ServerRow& row : catalogue) {
        if (row.value(kEtat) != kActive)
            continue;
        ++f.nbproduit;
        for (qsizetype i = 0; i < kPrices.size(); ++i) {
            const Result<double> price = realKey(row, kPrices[i].a);
            if (!price)
                return figures.error = price.error(), figures;
            const Result<double> stock = realKey(row, kPrices[i].b);
            if (!stock)
                return figures.error = stock.error(), figures;
            *totals[i] += *price * *stock;
        }
    }
    return figures;
}

Partial<qint64> creditOwed(const QList<ServerRow>& credits)
{
    Partial<qint64> owed;
    for (const ServerRow& row : credits) {
        const Result<qint64> prixt = wholeKey(row, u"prixt");
        if (!prixt)
            return owed.error = prixt.error(), owed;
        const Result<qint64> cridii = wholeKey(row, u"cridii");
        if (!cridii)
            return owed.error = cridii.error(), owed;
        qint64 next = 0;
        if (qSubOverflow(*prixt, *cridii, &next) || qAddOverflow(owed.value, next, &next))
            return owed.error = QString::fromUtf16(invalidNumber), owed;
        owed.value = next;
    }
    return owed;
}

QList<Product> productsOf(const QList<ServerRow>& catalogue)
{
    QList<Product> products;
    products.reserve(catalogue.size());
    for (const ServerRow& row : catalogue)
        products.append(Product{row.value(kCodebar), row.value(u"nomproduit")});
    return products;
}

Units unitsByBarcode(const QList<ServerRow>& lines)
{
    Units units;
    for (const ServerRow& line : lines) {
        const QString codebar = line.value(kCodebar);
        if (units.bad.contains(codebar))
            continue;
        const Result<bool> returned = isReturn(line);
        if (!returned) {
            units.bad.insert(codebar, returned.error());
            continue;
        }
        if (*returned)
            continue;
        const Result<qint64> qt = wholeKey(line, kQt);
        qint64& sum = units.sold[codebar];
        if (!qt) {
            units.bad.insert(codebar, qt.error());
        } else if (qAddOverflow(sum, *qt, &sum)) {
            units.bad.insert(codebar, QString::fromUtf16(invalidNumber));
        }
    }
    return units;
}

namespace {

// The walk shared by the two sellers: `take` decides, from the count kept so far and the
// current row's, whether the current row becomes the seller.
template <class Take>
Partial<Seller> walk(const QList<Product>& catalogue, const Units& units, Seller current, Take take)
{
    Partial<Seller> seller{std::move(current), {}};
    qint64 kept = 0;
    for (const Product& product : catalogue) {
        if (const auto bad = units.bad.constFind(product.codebar); bad != units.bad.cend()) {
            seller.error = *bad;
            break;
        }
        const qint64 count = units.sold.value(product.codebar, 0);
        if (take(kept, count)) {
            kept = count;
            seller.value.name = product.nomproduit;
        }
    }
    seller.value.units = kept;
    return seller;
}

} // namespace

Partial<Seller> bestSeller(const QList<Product>& catalogue, const Units& units, Seller current)
{
    return walk(catalogue, units, std::move(current),
                [](qint64 kept, qint64 count) { return count >= kept; });
}

Partial<Seller> leastSeller(const QList<Product>& catalogue, const Units& units, Seller current)
{
    return walk(catalogue, units, std::move(current),
                [](qint64 kept, qint64 count) { return kept == 0 || kept >= count; });
}

} // namespace shop::dash
