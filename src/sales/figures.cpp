#include "sales/figures.h"

#include "records/numbers.h"
#include "records/salemoney.h"
#include "sales/answerpasses.h"
#include "sales/linesums.h"

#include <atomic>

namespace shop::dash {
namespace {

const QString kRetour = QStringLiteral("retour");
// How many rows ahead of the one read the whole-list passes warm the next rows' values.
constexpr qsizetype kAhead = 16;
const QString kEtat = QStringLiteral("etat");
const QString kActive = QStringLiteral("treu");

// The rule's walk over any list of rows.
PeriodFigures periodWalk(const QList<ServerRow>& lines, const Period* only = nullptr);

} // namespace

// The numbers come parsed once per answer (RowStore::numbers), with the strict parsers'
// results.
Result<double> Column::real(const ServerRow& row)
{
    const RowStore::Number number = row.number(m_key, m_hint);
    if (!(number.flags & RowStore::Number::Real))
        return Failure{QString::fromUtf16(invalidDouble)};
    return number.value;
}

Result<qint64> Column::whole(const ServerRow& row)
{
    const RowStore::Number number = row.number(m_key, m_hint);
    if (number.flags & RowStore::Number::Whole)
        return qint64(number.value);
    if (number.flags & RowStore::Number::WholeBig)
        return parseWhole(*row.findText(m_key, m_hint));
    return Failure{QString::fromUtf16(invalidNumber)};
}

Result<bool> Column::isReturn(const ServerRow& line)
{
    const RowStore::Number number = line.number(m_key, m_hint);
    if (!(number.flags & RowStore::Number::Present))
        return false;
    if (!(number.flags & RowStore::Number::Real))
        return Failure{QString::fromUtf16(invalidDouble)};
    return sale::lineKind(line, number.value) != sale::LineKind::Sale;
}

bool Column::isReturnLine(const ServerRow& line)
{
    const RowStore::Number number = line.number(m_key, m_hint);
    return (number.flags & RowStore::Number::Present) && (number.flags & RowStore::Number::Real) &&
           sale::lineKind(line, number.value) == sale::LineKind::ReturnLine;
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
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const ServerRow& row = rows[r];
        if (r + kAhead < rows.size()) {
            for (Column& column : columns)
                column.warm(rows[r + kAhead]);
            if (skipReturns)
                retour.warm(rows[r + kAhead]);
        }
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

namespace {

// The catalogue figures in one walk; they stop at their first bad value.
Partial<CatalogueFigures> catalogueWalk(const QList<ServerRow>& catalogue)
{
    Column etat(kEtat), stock(QStringLiteral("stock")), codebar(QStringLiteral("codebar")),
        id(QStringLiteral("id"));
    Column prices[] = {Column(QStringLiteral("prixt")), Column(QStringLiteral("prixg")),
                       Column(QStringLiteral("prixg2"))};
    Partial<CatalogueFigures> figures;
    CatalogueFigures& f = figures.value;
    double* const totals[] = {&f.totalstock, &f.grosstock, &f.grosstock2};
    f.active = ActiveLots(catalogue.size());
    for (const ServerRow& row : catalogue) {
        const std::optional<QStringView> active = etat.view(row);
        if (!active || *active != kActive)
            continue;
        ++f.nbproduit;
        std::optional<double> units; // read once, after the first price as the sums read it
        double read[3] = {};
        for (qsizetype i = 0; i < 3; ++i) {
            const Result<double> price = prices[i].real(row);
            if (!price)
                return figures.error = price.error(), figures;
            if (!units) {
                const Result<double> count = stock.real(row);
                if (!count)
                    return figures.error = count.error(), figures;
                units = *count;
            }
            read[i] = *price;
            *totals[i] += *price * *units;
        }
        f.active.append(codebar.view(row).value_or(QStringView()),
                        id.view(row).value_or(QStringView()), {read[0], read[1], read[2]});
    }
    return figures;
}

} // namespace

Partial<CatalogueFigures> catalogueFigures(const QList<ServerRow>& catalogue)
{
    static std::atomic<quint64> answers{0};
    return keptWith<Partial<CatalogueFigures>>(
        catalogue, QStringLiteral("dash::catalogue"),
        [&](const RowStore& store) {
            Partial<CatalogueFigures> figures = catalogueFiguresIn(store);
            figures.value.answer = ++answers;
            return figures;
        },
        [&] { return catalogueWalk(catalogue); });
}

Partial<QList<double>> activeLotSales(const ActiveLots& lots, const QList<ServerRow>& lines,
                                      quint64 lotsAnswer)
{
    using Sums = Partial<QList<double>>;
    if (lotsAnswer != 0) {
        return keptWith<Sums>(
            lines, QStringLiteral("dash::activeLotSales ") + QString::number(lotsAnswer),
            [&](const RowStore& store) { return activeLotSalesIn(lots, store); },
            [&] { return activeLotSales(lots, lines); });
    }
    if (const RowStore* store = wholeAnswer(lines))
        return activeLotSalesIn(lots, *store);

    // Lines are looked up by barcode first, and read in place, so that the pass over every
    // line makes no string of its own.
    QList<double> units(lots.size(), 0.0);
    Column codebar(QStringLiteral("codebar")), id(QStringLiteral("id")), qt(QStringLiteral("qt")),
        retour(kRetour), prixt(QStringLiteral("prixt"));
    QString error;
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size())
            codebar.warm(lines[r + kAhead]);
        const std::optional<QStringView> lineCodebar = codebar.view(line);
        const qsizetype first = lineCodebar ? lots.firstOf(*lineCodebar) : -1;
        if (first < 0)
            continue;
        const qsizetype at = lots.lotOf(first, id.view(line).value_or(QStringView()));
        if (at < 0)
            continue;
        const Result<bool> returned = retour.isReturn(line);
        if (!returned) {
            error = returned.error();
            break;
        }
        if (*returned) {
            // Only a return of the pieces puts them back on the shelf.
            const Result<double> price = prixt.real(line);
            if (!price) {
                error = price.error();
                break;
            }
            qsizetype hint = 0;
            if (sale::piecesBack(line.number(kRetour, hint).value, *price))
                continue;
        }
        const Result<double> count = qt.real(line);
        if (!count) {
            error = count.error();
            break;
        }
        units[at] += *count;
    }
    return lotSalesOf(lots, units, error);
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

qint64 Units::soldOf(QStringView codebar) const
{
    const qsizetype n = m_barcodes.find(codebar);
    return n < 0 || !(m_state[n] & Sold) ? 0 : std::max<qint64>(0, m_sold[n]);
}

const QString* Units::badOf(QStringView codebar) const
{
    if (m_bad.isEmpty())
        return nullptr;
    const auto it = m_bad.constFind(m_barcodes.find(codebar));
    return it == m_bad.cend() ? nullptr : &*it;
}

bool Units::counts(QStringView codebar) const
{
    const qsizetype n = m_barcodes.find(codebar);
    return n >= 0 && (m_state[n] & Sold);
}

qsizetype Units::added(qsizetype n)
{
    if (n == m_sold.size()) {
        m_sold.append(0);
        m_state.append(0);
    }
    return n;
}

bool Units::addPieces(qsizetype number, qint64 pieces)
{
    m_state[number] |= Sold;
    if (qAddOverflow(m_sold[number], pieces, &m_sold[number])) {
        markBad(number, QString::fromUtf16(invalidNumber));
        return false;
    }
    return true;
}

void Units::markBad(qsizetype number, const QString& why)
{
    m_state[number] |= Bad;
    m_bad.insert(number, why);
}

bool Units::operator==(const Units& other) const
{
    const auto sameIn = [](const Units& a, const Units& b) {
        for (qsizetype n = 0; n < a.m_barcodes.size(); ++n) {
            const QStringView code = a.m_barcodes.text(n);
            if (a.counts(code) != b.counts(code) || a.soldOf(code) != b.soldOf(code))
                return false;
            const QString* why = a.badOf(code);
            const QString* otherWhy = b.badOf(code);
            if (bool(why) != bool(otherWhy) || (why && *why != *otherWhy))
                return false;
        }
        return true;
    };
    return sameIn(*this, other) && sameIn(other, *this);
}

Units unitsByBarcode(const QList<ServerRow>& lines)
{
    return periodFigures(lines).units;
}

PeriodFigures periodFigures(const QList<ServerRow>& lines)
{
    const RowStore* answer = wholeAnswer(lines);
    const std::shared_ptr<const sale::ReturnPairs> returns =
        answer ? sale::ReturnRecords::of(*answer) : nullptr;
    return keptWith<PeriodFigures>(
        lines, QStringLiteral("dash::periodFigures"),
        [&](const RowStore& store) { return periodFiguresIn(store, *returns); },
        [&] { return periodWalk(lines); });
}

Partial<QList<double>> periodSums(const QList<ServerRow>& lines, const Period& period)
{
    const RowStore* answer = wholeAnswer(lines);
    const std::shared_ptr<const sale::ReturnPairs> returns =
        answer ? sale::ReturnRecords::of(*answer) : nullptr;
    return keptWith<Partial<QList<double>>>(
        lines, QStringLiteral("dash::periodSums ") + period.key + u' ' + period.value,
        [&](const RowStore& store) { return periodSumsIn(store, *returns, period); },
        [&] { return periodWalk(lines, &period).sums; });
}

namespace {

PeriodFigures periodWalk(const QList<ServerRow>& lines, const Period* only)
{
    Column codebarColumn(QStringLiteral("codebar")), qt(QStringLiteral("qt")),
        prixbene(QStringLiteral("prixbene")), prixt(QStringLiteral("prixt")), retour(kRetour),
        verssement(QStringLiteral("verssement")), cridi(QStringLiteral("cridi"));
    PeriodFigures period;
    const sale::ReturnRecords records(lines);
    qsizetype retourHint = 0;
    Units& units = period.units;
    Partial<QList<double>>& sums = period.sums;
    sums.value = {0.0, 0.0};
    const auto stopSums = [&sums](const QString& error) {
        if (sums.ok())
            sums.error = error;
    };
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size()) {
            for (Column* column : {&codebarColumn, &qt, &prixbene, &prixt, &retour})
                column->warm(lines[r + kAhead]);
        }
        if (only && line.value(only->key) != only->value)
            continue;
        const qsizetype codebar = units.number(codebarColumn.view(line).value_or(QStringView()));
        const bool counted = !units.isBad(codebar);
        const Result<bool> returned = retour.isReturn(line);
        const Result<double> price = returned && *returned ? prixt.real(line) : Result<double>(0.0);
        if (!returned || !price) {
            const QString error = returned ? price.error() : returned.error();
            stopSums(error);
            if (counted)
                units.markBad(codebar, error);
            continue;
        }
        // The few lines that carry a return count by the rule (sale::lineCount).
        sale::LineCount rule;
        if (*returned) {
            const double value = line.number(kRetour, retourHint).value;
            const sale::LineKind kind = sale::lineKind(line, value);
            rule = sale::lineCount(
                kind, value, *price, kind == sale::LineKind::Returned && records.elsewhere(line),
                kind == sale::LineKind::ReturnLine ? records.named(line) : std::nullopt);
        }
        const int pieces = int(rule.sold) - int(rule.piecesBack);
        if (counted && pieces != 0) {
            const Result<qint64> count =
                rule.named ? Result<qint64>(qint64(rule.named->qt)) : qt.whole(line);
            if (count)
                units.addPieces(codebar, pieces * *count);
            else
                units.markBad(codebar, count.error());
        }
        // The sums stop at their first bad value, as sumProducts does; the units go on.
        if (!sums.ok())
            continue;
        const Result<double> profit = prixbene.real(line);
        const Result<double> quantity = profit ? qt.real(line) : Result<double>(0.0);
        if (!profit || !quantity) {
            stopSums(profit ? quantity.error() : profit.error());
            continue;
        }
        // The profit of a sale needs no price: it is added before the price is read, as the
        // plain sums add their products in order.
        const double value = *returned ? line.number(kRetour, retourHint).value : 0.0;
        sale::LineNumbers numbers{value, *price, *quantity};
        sums.value[0] += lineProfit(rule, numbers, *profit);
        const Result<double> sold = prixt.real(line);
        if (!sold) {
            stopSums(sold.error());
            continue;
        }
        // The turnover is the line's money: what was paid (a line without `cridi` is no
        // credit).
        // Lines without a payment or a credit (older ones) are cash sales.
        const Result<double> paid =
            line.contains(u"verssement") ? verssement.real(line) : Result<double>(0.0);
        const Result<double> owed =
            line.contains(u"cridi") ? cridi.real(line) : Result<double>(0.0);
        if (!paid || !owed) {
            stopSums(paid ? owed.error() : paid.error());
            continue;
        }
        numbers.prixt = *sold;
        numbers.verssement = *paid;
        numbers.cridi = *owed;
        sums.value[1] += lineTurnover(rule, numbers);
    }
    return period;
}

} // namespace

namespace {

// The rules of the two sellers: from the count kept so far and the current row's, whether
// the current row becomes the seller.
bool takesBest(qint64 kept, qint64 count)
{
    return count >= kept;
}
// The least seller is one of the products that sold: a product with no sale is never taken
// over one that sold (else the product after the last unsold one in the catalogue, often the
// best seller itself, would read as the least).
bool takesLeast(qint64 kept, qint64 count)
{
    return count > 0 && (kept == 0 || kept >= count);
}

// The walk shared by the sellers: each of `sellers`, with its rule, looks at every row up to
// the first bad barcode. Each product's units are looked up once for all of them, and only the
// sellers' names are read.
template <std::size_t N>
QString walk(const QList<ServerRow>& catalogue, const Units& units, Seller* const (&sellers)[N],
             bool (*const (&takes)[N])(qint64, qint64))
{
    qint64 kept[N] = {};
    qsizetype rows[N];
    std::fill_n(rows, N, -1);
    Column codebar(QStringLiteral("codebar"));
    QString error;
    qsizetype walked = -1; // the last row looked at
    for (qsizetype r = 0; r < catalogue.size(); ++r) {
        const QStringView code = codebar.view(catalogue[r]).value_or(QStringView());
        if (units.anyBad()) {
            if (const QString* bad = units.badOf(code)) {
                error = *bad;
                break;
            }
        }
        const qint64 count = units.soldOf(code);
        walked = r;
        for (std::size_t i = 0; i < N; ++i) {
            if (takes[i](kept[i], count)) {
                kept[i] = count;
                rows[i] = r;
            }
        }
    }
    Column name(QStringLiteral("nomproduit"));
    for (std::size_t i = 0; i < N; ++i) {
        // Nothing sold: the last row looked at, as the best seller reads then.
        if (rows[i] < 0)
            rows[i] = walked;
        if (rows[i] >= 0) {
            const QString* found = name.in(catalogue[rows[i]]);
            sellers[i]->name = found ? *found : QString();
        }
        sellers[i]->units = kept[i];
    }
    return error;
}

} // namespace

Partial<Seller> bestSeller(const QList<ServerRow>& catalogue, const Units& units, Seller current)
{
    Partial<Seller> seller{std::move(current), {}};
    seller.error = walk(catalogue, units, {&seller.value}, {&takesBest});
    return seller;
}

Partial<Seller> leastSeller(const QList<ServerRow>& catalogue, const Units& units, Seller current)
{
    Partial<Seller> seller{std::move(current), {}};
    seller.error = walk(catalogue, units, {&seller.value}, {&takesLeast});
    return seller;
}

Partial<Sellers> bestAndLeastSeller(const QList<ServerRow>& catalogue, const Units& units,
                                    Seller best, Seller least)
{
    Partial<Sellers> sellers{{std::move(best), std::move(least)}, {}};
    sellers.error = walk(catalogue, units, {&sellers.value.best, &sellers.value.least},
                         {&takesBest, &takesLeast});
    return sellers;
}

} // namespace shop::dash
