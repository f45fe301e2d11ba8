#include "sales/figures.h"

#include "records/numbers.h"

namespace shop::dash {
namespace {

const QString kRetour = QStringLiteral("retour");
const QString kEtat = QStringLiteral("etat");
const QString kActive = QStringLiteral("treu");

} // namespace

Result<double> Column::real(const ServerRow& row)
{
    const QString* text = in(row);
    if (!text)
        return Failure{QString::fromUtf16(invalidDouble)};
    return parseReal(*text);
}

Result<qint64> Column::whole(const ServerRow& row)
{
    const QString* text = in(row);
    if (!text)
        return Failure{QString::fromUtf16(invalidNumber)};
    return parseWhole(*text);
}

Result<bool> Column::isReturn(const ServerRow& line)
{
    const QString* text = in(line);
    if (!text) {
        if (line.contains(m_key))
            return Failure{QString::fromUtf16(invalidDouble)};
        return false;
    }
    const Result<double> retour = parseReal(*text);
    if (!retour)
        return Failure{retour.error()};
    return *retour > 0;
}

Partial<QList<double>> sumProducts(const QList<ServerRow>& rows, const QList<ProductKeys>& keys,
                                   bool skipReturns)
{
    // Each distinct key is read once per row (`qt` serves several products).
    QList<Column> columns;
    QStringList names;
    QList<std::pair<qsizetype, qsizetype>> pairs;
    const auto columnOf = [&](const QString& key) {
        qsizetype at = names.indexOf(key);
        if (at < 0) {
            at = names.size();
            names << key;
            columns << Column(key);
        }
        return at;
    };
    for (const ProductKeys& k : keys)
        pairs.append({columnOf(k.a), columnOf(k.b)});
    Column retour(kRetour);

    Partial<QList<double>> sums;
    sums.value.fill(0.0, keys.size());
    QList<std::optional<double>> values(columns.size());
    const auto read = [&](const ServerRow& row, qsizetype c) -> Result<double> {
        if (!values[c]) {
            const Result<double> v = columns[c].real(row);
            if (!v)
                return v;
            values[c] = *v;
        }
        return *values[c];
    };
    for (const ServerRow& row : rows) {
        if (skipReturns) {
            const Result<bool> returned = retour.isReturn(row);
            if (!returned)
                return sums.error = returned.error(), sums;
            if (*returned)
                continue;
        }
        values.fill(std::nullopt);
        // A row adds its products in the order of the keys; the first bad value ends the sums
        // there, the products before it in that row included.
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const Result<double> a = read(row, pairs[i].first);
            if (!a)
                return sums.error = a.error(), sums;
            const Result<double> b = read(row, pairs[i].second);
            if (!b)
                return sums.error = b.error(), sums;
            sums.value[i] += *a * *b;
        }
    }
    return sums;
}

Partial<CatalogueFigures> catalogueFigures(const QList<ServerRow>& catalogue)
{
    Column etat(kEtat), stock(QStringLiteral("stock"));
    Column prices[] = {Column(QStringLiteral("prixt")), Column(QStringLiteral("prixg")),
                       Column(QStringLiteral("prixg2"))};
    Partial<CatalogueFigures> figures;
    CatalogueFigures& f = figures.value;
    double* const totals[] = {&f.totalstock, &f.grosstock, &f.grosstock2};
    for (const ServerRow& row : catalogue) {
        const QString* active = etat.in(row);
        if (!active || *active != kActive)
            continue;
        ++f.nbproduit;
        for (qsizetype i = 0; i < 3; ++i) {
            const Result<double> price = prices[i].real(row);
            if (!price)
                return figures.error = price.error(), figures;
            const Result<double> units = stock.real(row);
            if (!units)
                return figures.error = units.error(), figures;
            *totals[i] += *price * *units;
        }
    }
    return figures;
}

Partial<qint64> creditOwed(const QList<ServerRow>& credits)
{
    Column prixtColumn(QStringLiteral("prixt")), cridiiColumn(QStringLiteral("cridii"));
    Partial<qint64> owed;
    for (const ServerRow& row : credits) {
        const Result<qint64> prixt = prixtColumn.whole(row);
        if (!prixt)
            return owed.error = prixt.error(), owed;
        const Result<qint64> cridii = cridiiColumn.whole(row);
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
    Column codebar(QStringLiteral("codebar")), name(QStringLiteral("nomproduit"));
    QList<Product> products;
    products.reserve(catalogue.size());
    for (const ServerRow& row : catalogue) {
        const QString* c = codebar.in(row);
        const QString* n = name.in(row);
        products.append(Product{c ? *c : QString(), n ? *n : QString()});
    }
    return products;
}

Units unitsByBarcode(const QList<ServerRow>& lines)
{
    Column codebarColumn(QStringLiteral("codebar")), qtColumn(QStringLiteral("qt")),
        retour(kRetour);
    Units units;
    for (const ServerRow& line : lines) {
        const QString* found = codebarColumn.in(line);
        const QString codebar = found ? *found : QString();
        if (units.bad.contains(codebar))
            continue;
        const Result<bool> returned = retour.isReturn(line);
        if (!returned) {
            units.bad.insert(codebar, returned.error());
            continue;
        }
        if (*returned)
            continue;
        const Result<qint64> qt = qtColumn.whole(line);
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
