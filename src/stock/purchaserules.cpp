/*
 * Turns the server's text rows into checked numbers, and checked numbers back into posts, for the
 * purchase entry and the supplier screen. Every stored number goes through parseWhole or
 * parseReal, and a text that does not read ends the computation with that parser's error instead
 * of a guessed value. BarcodeIndex groups a list's row positions by barcode once; lookup and
 * freeMadeUpBarcode read through it. lotNumbers feeds both addclassForm and cloudStockDoc, so the
 * local post and the cloud copy carry the same derived numbers.
 */
#include "stock/purchaserules.h"

#include "records/casesearch.h"
#include "records/datepatterns.h"
#include "records/numberformat.h"
#include "records/numbers.h"

namespace shop::purchase {

using namespace Qt::StringLiterals;

namespace {

// The made-up barcode's factor, 1999 × 1998 × 9.
constexpr qint64 kMadeUpFactor = 35946018;

// True only for a text that parseWhole reads as 0 or more: "12" passes, while "-3" and unreadable
// text fail.
bool isWholeNotNegative(const QString& text)
{
    const Result<qint64> value = parseWhole(text);
    return value && *value >= 0;
}

} // namespace

BarcodeIndex::BarcodeIndex(const QList<ServerRow>& rows) : m_rows(rows)
{
    // Positions are appended in increasing order, so each barcode's list keeps the server's order.
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_index[rows.at(i).value(u"codebar")].append(i);
}

void BarcodeIndex::change(const QString& codebar, QStringView key, const QString& value,
                          const std::function<void(ServerRow&)>& apply)
{
    // m_index is not rebuilt here, which is why apply must leave codebar unchanged; other keys may
    // change freely.
    for (qsizetype i : m_index.value(codebar)) {
        if (m_rows.at(i).value(key) == value)
            apply(m_rows[i]);
    }
}

void BarcodeIndex::remove(const QString& codebar, QStringView key, const QString& value)
{
    QList<ServerRow> kept;
    kept.reserve(m_rows.size());
    // A row is dropped only when both its barcode and its key value match.
    for (const ServerRow& row : std::as_const(m_rows)) {
        if (row.value(u"codebar") != codebar || row.value(key) != value)
            kept.append(row);
    }
    // Dropping rows shifts later positions, so the whole index is rebuilt; when nothing matched,
    // the existing index is kept.
    if (kept.size() != m_rows.size())
        *this = BarcodeIndex(kept);
}

Result<bool> isReturn(const ServerRow& line)
{
    const QString retour = line.value(u"retour");
    // Examples: "" or " " gives false, "0" false, "2" true, and "x" a failure.
    if (retour.trimmed().isEmpty())
        return false;
    const Result<double> amount = parseReal(retour);
    if (!amount)
        return Failure{amount.error()};
    return *amount > 0;
}

Lookup lookup(const BarcodeIndex& catalogue, const BarcodeIndex& sales, const BarcodeIndex& lots,
              const QString& codebar)
{
    Lookup found;
    // Each matching catalogue row overwrites these fields, so with several rows the last in server
    // order wins.
    for (qsizetype i : catalogue.positions(codebar)) {
        const ServerRow& row = catalogue.rows().at(i);
        const Result<qint64> stock = parseWhole(row.value(u"stock"));
        if (!stock) {
            found.error = u"stock: "_s + stock.error();
            return found;
        }
        found.catalogueStock = *stock;
        found.nomproduit = row.value(u"nomproduit");
        found.prixg = row.value(u"prixg");
        found.prixt = row.value(u"prixt");
        found.found = true;
    }
    for (qsizetype i : sales.positions(codebar)) {
        const ServerRow& line = sales.rows().at(i);
        // Only lines whose etat is treu count. Example: lines with qt 2 and qt 3 plus a return
        // line give unitsSold 5.
        if (line.value(u"etat") != u"treu")
            continue;
        const Result<bool> returned = isReturn(line);
        if (!returned) {
            found.error = u"retour: "_s + returned.error();
            // An early return keeps whatever was already set, and the error is prefixed with the
            // field that failed.
            return found;
        }
        if (*returned)
            continue;
        const Result<qint64> qt = parseWhole(line.value(u"qt"));
        if (!qt) {
            found.error = u"qt: "_s + qt.error();
            return found;
        }
        found.unitsSold += *qt;
    }
    for (qsizetype i : lots.positions(codebar)) {
        const QString prixg = lots.rows().at(i).value(u"prixg");
        const Result<qint64> price = parseWhole(prixg);
        if (!price) {
            found.error = u"prixg: "_s + price.error();
            return found;
        }
        // The stored text is kept as is beside its parsed sum; lots at 100 and 120 give prixgSum
        // 220.
        found.lesMemeProduit.append(prixg);
        found.prixgSum += *price;
    }
    return found;
}

QList<Field> checkForm(const FormTexts& form)
{
    QList<Field> failing;
    if (form.codebar.isEmpty())
        failing << Field::Codebar;
    if (form.nomproduit.isEmpty())
        failing << Field::Nomproduit;
    if (!isWholeNotNegative(form.qt))
        failing << Field::Qt;
    // prixg is parsed once and serves both its own check and the two sale-price comparisons.
    const Result<qint64> prixg = parseWhole(form.prixg);
    if (!isWholeNotNegative(form.prixg))
        failing << Field::Prixg;
    // A sale price is checked against the purchase price: without one it cannot pass.
    const auto notBelow = [&prixg](const QString& text) {
        const Result<qint64> price = parseWhole(text);
        // Example: prixg 100 lets prixt 100 or 150 pass and fails 90; if prixg does not read, both
        // sale prices fail as well.
        return price && *price >= 0 && prixg && *price >= *prixg;
    };
    if (!notBelow(form.prixt))
        failing << Field::Prixt;
    if (!notBelow(form.prixt2))
        failing << Field::Prixt2;
    return failing;
}

Result<QString> madeUpBarcode(qint64 n)
{
    // A failure from multiplyWhole is passed on; n = 2 gives "71892036".
    const Result<qint64> product = multiplyWhole(n, kMadeUpFactor);
    if (!product)
        return Failure{product.error()};
    return formatWhole(*product);
}

Result<MadeUp> freeMadeUpBarcode(qint64 n, const BarcodeIndex& catalogue)
{
    // Tries n, n + 1 and so on until a barcode that no catalogue row carries; the loop ends only
    // there or when the multiplication fails.
    for (;; ++n) {
        Result<QString> codebar = madeUpBarcode(n);
        if (!codebar)
            return Failure{codebar.error()};
        if (catalogue.positions(*codebar).isEmpty())
            return MadeUp{n, std::move(codebar).value()};
    }
}

double calcule_myn(qint64 prixgSum, qsizetype earlierLots, qint64 prixg)
{
    // Example: earlier lots at 100 and 200 (sum 300, two lots) and a new prixg of 150 give 450 / 3
    // = 150; with no earlier lots the result is prixg itself.
    return double(prixgSum + prixg) / double(earlierLots + 1);
}

QStringList setSearchParam(const QString& nomproduit)
{
    return caseSearch(nomproduit);
}

namespace {

// The numbers a lot's form and its cloud copy share.
struct LotNumbers {
    QString priixbini, stock, priixbini2, qt;
};

Result<LotNumbers> lotNumbers(const NewLot& lot)
{
    const Result<qint64> prixg = parseWhole(lot.form.prixg);
    const Result<qint64> prixt = parseWhole(lot.form.prixt);
    const Result<qint64> qt = parseWhole(lot.form.qt);
    const Result<double> prixtReal = parseReal(lot.form.prixt);
    const Result<double> prixg2 = parseReal(lot.prixg2);
    // All five are parsed before any is used, and the first non-empty error in this order is
    // returned.
    for (const QString* error :
         {&prixg.error(), &prixt.error(), &qt.error(), &prixtReal.error(), &prixg2.error()}) {
        if (!error->isEmpty())
            return Failure{*error};
    }
    // A negative carry, as from oversold stock, adds nothing.
    const qint64 carried = lot.carried > 0 ? lot.carried : 0;
    // Example: prixg 100, prixt 150, qt 10, carried 3, catalogueStock 3 and prixg2 90.5 give
    // priixbini 50, stock 13, priixbini2 59.5 and qt 13.
    return LotNumbers{formatWhole(*prixt - *prixg), formatWhole(*qt + carried),
                      formatReal(*prixtReal - *prixg2), formatWhole(*qt + lot.catalogueStock)};
}

} // namespace

Result<FormFields> addclassForm(const NewLot& lot)
{
    const Result<LotNumbers> numbers = lotNumbers(lot);
    if (!numbers)
        return Failure{numbers.error()};
    // stock holds the typed quantity plus the carry, while qtac keeps the typed quantity alone.
    return FormFields{
        {u"id"_s, formatWhole(lot.id)},
        {u"nomproduit"_s, lot.form.nomproduit},
        {u"prixg"_s, lot.form.prixg},
        {u"prixt"_s, lot.form.prixt},
        {u"priixbini"_s, numbers->priixbini},
        {u"codebar"_s, lot.form.codebar},
        {u"stock"_s, numbers->stock},
        {u"time"_s, formatDate(lot.day, DatePattern::WeekdayMonthDay)},
        {u"exp"_s, lot.exp},
        {u"prixt2"_s, lot.form.prixt2},
        {u"fornuseur"_s, lot.fournisseur},
        {u"numfornuseur"_s, lot.numfornuseur},
        {u"prixg2"_s, lot.prixg2},
        {u"qtac"_s, lot.form.qt},
        {u"priixbini2"_s, numbers->priixbini2},
    };
}

Result<CloudDocument> cloudStockDoc(const NewLot& lot)
{
    const Result<LotNumbers> numbers = lotNumbers(lot);
    if (!numbers)
        return Failure{numbers.error()};
    CloudDocument doc;
    doc.addString(u"id"_s, formatWhole(lot.id))
        .addString(u"nomproduit"_s, lot.form.nomproduit)
        .addString(u"prixg"_s, lot.form.prixg)
        .addString(u"prixt"_s, lot.form.prixt)
        .addString(u"priixbini"_s, numbers->priixbini)
        .addString(u"codebar"_s, lot.form.codebar)
        .addString(u"stock"_s, numbers->stock)
        .addString(u"time"_s, formatDate(lot.day, DatePattern::WeekdayMonthDay))
        .addString(u"date"_s, formatDate(lot.day, DatePattern::YearMonthDay))
        .addString(u"yearr"_s, formatDate(lot.day, DatePattern::Year))
        .addString(u"mois"_s, formatDate(lot.day, DatePattern::YearMonth));
    // An unset preference is written as an explicit null rather than left out.
    const auto optionalText = [&doc](const QString& name, const std::optional<QString>& text) {
        if (text)
            doc.addString(name, *text);
        else
            doc.addNull(name);
    };
    optionalText(u"telephone"_s, lot.telephone);
    optionalText(u"user"_s, lot.boutique);
    doc.addString(u"qt"_s, numbers->qt)
        .addString(u"etat"_s, u"true"_s)
        .addStringList(u"caseSearch"_s, setSearchParam(lot.form.nomproduit));
    return doc;
}

ListFigures listFigures(const QList<ServerRow>& rows)
{
    ListFigures figures;
    // The count covers every row, even when the sum stops early at an unreadable row.
    figures.count = rows.size();
    for (const ServerRow& row : rows) {
        const Result<double> prixg = parseReal(row.value(u"prixg"));
        const Result<double> qtac = parseReal(row.value(u"qtac"));
        if (!prixg || !qtac) {
            // When both fail, prixg's error is the one kept.
            figures.error = prixg ? qtac.error() : prixg.error();
            break;
        }
        // Example: prixg 20 and qtac 3 add 60.
        figures.total += *prixg * *qtac;
    }
    return figures;
}

double invoiceTotal(const QList<double>& facture)
{
    // An empty invoice totals 0.
    double total = 0;
    for (double amount : facture)
        total += amount;
    return total;
}

bool removeAmount(QList<double>& facture, double amount)
{
    // Uses exact double equality and removes only the first match; removing 5 from [5, 3, 5]
    // leaves [3, 5].
    const qsizetype at = facture.indexOf(amount);
    if (at < 0)
        return false;
    facture.removeAt(at);
    return true;
}

std::optional<ServerRow> handover(const QList<ServerRow>& lots, const ServerRow& lot)
{
    if (lot.value(u"etat") != u"treu")
        return std::nullopt;
    const QString codebar = lot.value(u"codebar");
    const QString idd = lot.value(u"idd");
    // Walking from the end finds the newest other lot, and a lot with the same idd is skipped.
    // Example: lots A, B and C of one barcode, with C active and being deleted, give B.
    for (qsizetype i = lots.size() - 1; i >= 0; --i) {
        const ServerRow& other = lots.at(i);
        if (other.value(u"codebar") == codebar && other.value(u"idd") != idd)
            return other;
    }
    return std::nullopt;
}

Result<SupplierFigures> supplierFigures(const QList<ServerRow>& supplierLines, const ServerRow& lot)
{
    SupplierFigures figures;
    const Result<qint64> stock = parseWhole(lot.value(u"stock"));
    // A lot whose stock does not read fails before any line is read.
    if (!stock)
        return Failure{stock.error()};
    const QString id = lot.value(u"id");
    for (const ServerRow& line : supplierLines) {
        if (line.value(u"id") != id)
            continue;
        const Result<bool> returned = isReturn(line);
        if (!returned)
            return Failure{returned.error()};
        if (*returned)
            continue;
        const Result<double> prixt = parseReal(line.value(u"prixt"));
        const Result<double> prixbene = parseReal(line.value(u"prixbene"));
        if (!prixt || !prixbene)
            return Failure{prixt ? prixbene.error() : prixt.error()};
        figures.sold += 1;
        figures.total += *prixt;
        figures.profit += *prixbene;
    }
    // remaining can go below zero: stock 5 with 7 counted lines gives -2.
    figures.remaining = *stock - figures.sold;
    return figures;
}

Result<FormFields> supplierEditForm(const SupplierEdit& edit)
{
    // A negative price is refused as the stock screen's edit refuses it.
    const Result<qint64> prixg = parseWhole(edit.prixg);
    const Result<qint64> prixt = parseWhole(edit.prixt);
    // prixg and prixt are dereferenced below only after these checks pass; prixt2 must be a whole
    // number of 0 or more but is not compared with prixg here.
    if (!isWholeNotNegative(edit.prixg) || !isWholeNotNegative(edit.prixt) ||
        !isWholeNotNegative(edit.prixt2))
        return Failure{u"Les prix doivent être des nombres entiers de 0 ou plus."_s};
    if (!isWholeNotNegative(edit.stock))
        return Failure{u"Le stock doit être un nombre entier de 0 ou plus."_s};
    // priixbini is the margin as real text; prixg 100 and prixt 130 give 30.
    return FormFields{
        {u"codebar"_s, edit.codebar},
        {u"id"_s, edit.id},
        {u"nomproduit"_s, edit.nomproduit},
        {u"prixg"_s, edit.prixg},
        {u"prixt"_s, edit.prixt},
        {u"priixbini"_s, formatReal(double(*prixt) - double(*prixg))},
        {u"stock"_s, edit.stock},
        {u"prixt2"_s, edit.prixt2},
    };
}

} // namespace shop::purchase
