/*
 * Rules over server rows for the stock screen that read stored texts through parseWhole or
 * parseReal and return result structs without touching widgets. The search, date filter and switch
 * plan walk their lists in order and stop at the first value that does not read, keeping what they
 * gathered before it. lotFigures and calcule_m return a Failure instead. The edit path is
 * checkLotEdit first, then editedRow and the two form builders, which share margin and
 * averageMargin so the kept row and the posts carry the same derived prices.
 */
#include "stock/stockrules.h"

#include "records/numberformat.h"
#include "records/numbers.h"

#include <QSet>

namespace shop::stockrules {

using namespace Qt::StringLiterals;

namespace {

QString unreadable(const QString& key, const ServerRow& row)
{
    // The error text names the key, its raw value and the row's id, so the screen can say which
    // stored value stopped a rule.
    return u"%1 \"%2\" of lot %3 does not read"_s.arg(key, row.value(key), row.value(u"id"));
}

bool wholeNotNegative(const QString& text)
{
    // Gives false both when the text is not a whole number and when it is negative, so
    // checkLotEdit treats the two alike.
    const Result<qint64> value = parseWhole(text);
    return value && *value >= 0;
}

// priixbini: sale price minus purchase price, as real text.
QString margin(const LotEdit& edit)
{
    // Unreadable prices count as 0 here, but callers pass only a checked edit, where both read.
    // Example: prixt 150 and prixg 100 give 50.
    return formatReal(double(parseWhole(edit.prixt).valueOr(0)) -
                      double(parseWhole(edit.prixg).valueOr(0)));
}

QString averageMargin(const LotEdit& edit, double average)
{
    // Measures against the computed average rather than prixg: prixt 150 with an average of 95.5
    // gives 54.5.
    return formatReal(double(parseWhole(edit.prixt).valueOr(0)) - average);
}

// A lot's purchase value: prixg × qtac, both read as reals.
Result<double> lotValue(const ServerRow& lot)
{
    const Result<double> prixg = parseReal(lot.value(u"prixg"));
    const Result<double> qtac = parseReal(lot.value(u"qtac"));
    // Names prixg when it fails and qtac otherwise, so a row where both fail reports prixg.
    // Example: prixg 12.5 and qtac 4 give 50.
    if (!prixg || !qtac)
        return Failure{unreadable(prixg ? u"qtac"_s : u"prixg"_s, lot)};
    return *prixg * *qtac;
}

} // namespace

Search barcodeSearch(const purchase::BarcodeIndex& lots, const purchase::BarcodeIndex& lines,
                     const QString& codebar)
{
    Search found;
    // Every sale line of the barcode is kept, even when a lot below stops the walk.
    for (qsizetype i : lines.positions(codebar))
        found.lines.append(lines.rows().at(i));
    for (qsizetype i : lots.positions(codebar)) {
        const ServerRow& lot = lots.rows().at(i);
        const Result<qint64> qtac = parseWhole(lot.value(u"qtac"));
        // A lot whose qtac does not read ends the walk. Earlier lots and their sum stay, and this
        // lot and later ones are dropped.
        if (!qtac) {
            found.error = unreadable(u"qtac"_s, lot);
            break;
        }
        found.lots.append(lot);
        found.quantitySum += *qtac;
    }
    return found;
}

DateFilter dateFilter(const QList<ServerRow>& lots, const QDate& day, DateMode mode)
{
    DateFilter found;
    // Each key is a prefix of the ISO day text: the whole text for a day, the first seven
    // characters (year and month) for a month, the first four for a year. Each is compared to its
    // own stored field.
    const QString dayKey = day.toString(u"yyyy-MM-dd"_s);
    QString key, field;
    switch (mode) {
    case DateMode::Day:
        key = dayKey, field = u"time"_s;
        break;
    case DateMode::Month:
        key = dayKey.left(7), field = u"mois"_s;
        break;
    case DateMode::Year:
        key = dayKey.left(4), field = u"anne"_s;
        break;
    }
    for (const ServerRow& lot : lots) {
        // The comparison is by exact text. period is set only once a lot matches, so it stays
        // empty when none does.
        if (lot.value(field) != key)
            continue;
        const Result<double> value = lotValue(lot);
        // The first lot whose value does not read stops the filter, which keeps the sum so far.
        if (!value) {
            found.error = value.error();
            break;
        }
        found.lots.append(lot);
        found.stockValue += *value;
        found.period = key;
    }
    return found;
}

double purchaseValue(const QList<ServerRow>& lots)
{
    double value = 0;
    for (const ServerRow& lot : lots)
        value += lotValue(lot).valueOr(0);
    return value;
}

qint64 quantitySum(const QList<ServerRow>& lots)
{
    qint64 sum = 0;
    for (const ServerRow& lot : lots)
        sum += parseWhole(lot.value(u"qtac")).valueOr(0);
    return sum;
}

Result<LotFigures> lotFigures(const QList<ServerRow>& lines, const ServerRow& lot)
{
    LotFigures figures;
    const Result<qint64> stock = parseWhole(lot.value(u"stock"));
    if (!stock)
        return Failure{unreadable(u"stock"_s, lot)};
    figures.lotStock = *stock;
    const QString id = lot.value(u"id");
    for (const ServerRow& line : lines) {
        // Sale lines are tied to the lot by their id text.
        if (line.value(u"id") != id)
            continue;
        const Result<qint64> retour = parseWhole(line.value(u"retour"));
        if (!retour)
            return Failure{unreadable(u"retour"_s, line)};
        // A line with a nonzero retour is skipped whole, so a returned sale adds nothing to sold
        // or to the sums.
        if (*retour != 0)
            continue;
        const Result<qint64> qt = parseWhole(line.value(u"qt"));
        const Result<double> prixt = parseReal(line.value(u"prixt"));
        const Result<double> prixbene = parseReal(line.value(u"prixbene"));
        const Result<double> prixbene2 = parseReal(line.value(u"prixbene2"));
        if (!qt || !prixt || !prixbene || !prixbene2)
            return Failure{u"a sale line of lot %1 does not read"_s.arg(id)};
        // Each unit value is weighted by the line's quantity: a line of qt 3 at prixt 20 adds 3 to
        // sold and 60 to soldTotal.
        figures.sold += *qt;
        figures.soldTotal += *prixt * double(*qt);
        figures.profit += *prixbene * double(*qt);
        figures.averageProfit += *prixbene2 * double(*qt);
    }
    return figures;
}

QList<ServerRow> heldLots(const purchase::BarcodeIndex& held, const QList<ServerRow>& listed,
                          const QString& codebar)
{
    QList<ServerRow> lots;
    QSet<QString> idds;
    for (qsizetype i : held.positions(codebar)) {
        const ServerRow& lot = held.rows().at(i);
        lots.append(lot);
        idds.insert(lot.value(u"idd"));
    }
    for (const ServerRow& lot : listed) {
        // A listed lot joins only if its idd is not already held, so a lot that is both loaded and
        // listed appears once.
        if (lot.value(u"codebar") == codebar && !idds.contains(lot.value(u"idd")))
            lots.append(lot);
    }
    return lots;
}

Result<Average> calcule_m(const QList<ServerRow>& lots, qsizetype k, const QString& codebar)
{
    Average average;
    // k is inclusive and clipped to the list size. Rows of other barcodes are skipped but still
    // use up positions. Example: k 2 over three matching lots with prixg 90, 100 and 96 gives
    // count 3 and value 95.33.
    for (qsizetype i = 0; i <= k && i < lots.size(); ++i) {
        const ServerRow& lot = lots.at(i);
        if (lot.value(u"codebar") != codebar)
            continue;
        const Result<qint64> prixt = parseWhole(lot.value(u"prixt"));
        const Result<qint64> prixg = parseWhole(lot.value(u"prixg"));
        // An unreadable price fails the whole average. prixt is named when it fails, otherwise
        // prixg.
        if (!prixt || !prixg)
            return Failure{unreadable(prixt ? u"prixg"_s : u"prixt"_s, lot)};
        ++average.count;
        average.prixtSum += *prixt;
        average.prixgSum += *prixg;
    }
    return average;
}

Result<bool> checkLotEdit(const LotEdit& edit, const Language& language)
{
    // Only the first failing check is reported, in the order name, prices, then stock and qtac.
    if (edit.nomproduit.trimmed().isEmpty())
        return Failure{language.pick(u"Le nom de produit est vide."_s, u"اسم المنتج فارغ."_s)};
    if (!wholeNotNegative(edit.prixg) || !wholeNotNegative(edit.prixt) ||
        !wholeNotNegative(edit.prixt2))
        return Failure{language.pick(u"Les prix doivent être des nombres entiers."_s,
                                     u"يجب أن تكون الأسعار أعدادا صحيحة."_s)};
    if (!wholeNotNegative(edit.stock) || !wholeNotNegative(edit.qtac))
        return Failure{language.pick(u"Le stock doit être un nombre entier positif."_s,
                                     u"يجب أن يكون المخزون عددا صحيحا موجبا."_s)};
    return true;
}

ServerRow editedRow(ServerRow row, const LotEdit& edit, double average)
{
    row.insert(u"nomproduit"_s, edit.nomproduit);
    row.insert(u"prixg"_s, edit.prixg);
    row.insert(u"prixt"_s, edit.prixt);
    row.insert(u"stock"_s, edit.stock);
    row.insert(u"prixt2"_s, edit.prixt2);
    // insert overwrites the listed values, and the derived keys use the same helpers as the posted
    // forms.
    row.insert(u"priixbini"_s, margin(edit));
    row.insert(u"prixg2"_s, formatReal(average));
    row.insert(u"prixbini2"_s, averageMargin(edit, average));
    return row;
}

FormFields modproduitForm(const LotEdit& edit, double average)
{
    return {
        {u"codebar"_s, edit.codebar},
        {u"id"_s, edit.id},
        {u"nomproduit"_s, edit.nomproduit},
        {u"prixg"_s, edit.prixg},
        {u"prixt"_s, edit.prixt},
        {u"priixbini"_s, margin(edit)},
        {u"stock"_s, edit.stock},
        {u"qtac"_s, edit.qtac},
        {u"prixt2"_s, edit.prixt2},
        {u"prixg2"_s, formatReal(average)},
        {u"prixbini2"_s, averageMargin(edit, average)},
    };
}

FormFields editVenteForm(const LotEdit& edit, double average)
{
    // Leaves out stock, qtac and prixt2, which the lot form carries. The price keys match those of
    // modproduitForm.
    return {
        {u"codebar"_s, edit.codebar},
        {u"nomproduit"_s, edit.nomproduit},
        {u"id"_s, edit.id},
        {u"prixg"_s, edit.prixg},
        {u"prixt"_s, edit.prixt},
        {u"priixbini"_s, margin(edit)},
        {u"prixg2"_s, formatReal(average)},
        {u"prixbini2"_s, averageMargin(edit, average)},
    };
}

SwitchPlan switchPlan(const QList<ServerRow>& lots, qsizetype pressed)
{
    SwitchPlan plan;
    // An out-of-range position gives an empty plan with no error.
    if (pressed < 0 || pressed >= lots.size())
        return plan;
    const ServerRow& lot = lots.at(pressed);
    const Result<qint64> onIdd = parseWhole(lot.value(u"idd"));
    // When the pressed lot's idd does not read, on stays empty and nothing is planned.
    if (!onIdd) {
        plan.error = unreadable(u"idd"_s, lot);
        return plan;
    }
    plan.on = lot.value(u"idd");
    const QString codebar = lot.value(u"codebar");
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const ServerRow& other = lots.at(i);
        if (other.value(u"codebar") != codebar)
            continue;
        const Result<qint64> idd = parseWhole(other.value(u"idd"));
        if (!idd) {
            // A later idd that does not read stops the walk and keeps the positions already
            // gathered.
            plan.error = unreadable(u"idd"_s, other);
            break;
        }
        // Lots sharing the pressed idd, the pressed one included, stay out of off. Example: lots
        // with idd 4, 7 and 9 with 7 pressed give on 7 and off positions 0 and 2.
        if (*idd != *onIdd)
            plan.off.append(i);
    }
    return plan;
}

} // namespace shop::stockrules
