/*
 * Turns a repair order and its cart into rip.php bodies, counts and picks rows of the repair list,
 * and builds and matches the sale line that records a delivery. Amounts are read through
 * `parseReal` and `parseWhole`. Any value that does not read stops the work with a Failure naming
 * the field, instead of a guessed value. Amounts are compared as numbers wherever both texts read,
 * so "900" and "900.0" count as one price.
 */
#include "accounts/repairrules.h"

#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salerecord.h"

#include <cmath>

namespace shop::repair {
namespace {

Result<double> realOf(const ServerRow& row, QStringView key)
{
    const std::optional<QString> text = row.text(key);
    // A missing key fails before any parsing, so the reason names the key instead of reporting an
    // empty text.
    if (!text)
        return Failure{u"no text under \"" + key + u'"'};
    return parseReal(*text);
}

// One rip.php body; `priixbini` is the price less the cost, both read as reals.
FormFields ripForm(const Order& order, const QString& prixg, const QString& prixt, double profit,
                   const QString& bonNumber, const QString& problem, const QString& total)
{
    return {
        {QStringLiteral("nom"), order.nom},
        {QStringLiteral("nomproduit"), order.modele},
        {QStringLiteral("prixg"), prixg},
        {QStringLiteral("prixt"), prixt},
        {QStringLiteral("priixbini"), formatReal(profit)},
        {QStringLiteral("numbon"), bonNumber},
        {QStringLiteral("date_retour"), order.dateRetour},
        // The form has no telephone field: the name stands in, and the list searches by it.
        {QStringLiteral("telephone"), order.nom},
        {QStringLiteral("problem"), problem},
        {QStringLiteral("total"), total},
    };
}

// The row's `total` above 0, or why it does not read.
Result<bool> isOrderRow(const ServerRow& row)
{
    const Result<qint64> total = parseWhole(row.value(u"total"));
    if (!total)
        return Failure{u"total \"" + row.value(u"total") + u"\": " + total.error()};
    // A total of 0 marks a part row and a negative total is not an order either. Only a total that
    // does not parse as a whole number is an error.
    return *total > 0;
}

// A money value of the delivery as the sales table reads it: a whole number.
Result<QString> wholeText(const ServerRow& row, QStringView key)
{
    const Result<double> value = realOf(row, key);
    if (!value)
        return Failure{value.error()};
    // Only a value with no fraction passes. "300.0" gives 300 and is sent as "300", while "300.5"
    // is refused rather than rounded.
    if (std::trunc(*value) != *value)
        return Failure{u"\"" + row.value(key) + u"\" under " + key + u" is not a whole amount"};
    const Result<qint64> whole = truncateToWhole(*value);
    if (!whole)
        return Failure{whole.error()};
    return formatWhole(*whole);
}

// Two texts of one amount ("900", "900.0"); texts that do not read compare as texts.
bool sameAmount(const QString& a, const QString& b)
{
    const Result<double> x = parseReal(a);
    const Result<double> y = parseReal(b);
    // Both texts must read for a numeric comparison. If either fails, the raw texts must match
    // exactly, so "900" and "abc" differ, and two equal unreadable texts still match.
    return x && y ? *x == *y : a == b;
}

} // namespace

Result<qint64> partsTotal(const cart::Cart& cart)
{
    const cart::Total sum = cart::data(cart);
    // A non-empty error from `cart::data` means a line did not read, and its total is then not
    // used.
    if (!sum.error.isEmpty())
        return Failure{sum.error};
    return sum.total;
}

Result<QList<FormFields>> orderForms(const Order& order, const cart::Cart& cart,
                                     const QString& bonNumber)
{
    const Result<qint64> total = parseWhole(order.total);
    // A negative total is refused like an unreadable one, so the order row never posts a total
    // below 0.
    if (!total || *total < 0)
        return Failure{u"total \"" + order.total + u"\" is not a whole number of 0 or more"};
    const Result<qint64> parts = partsTotal(cart);
    if (!parts)
        return Failure{parts.error()};

    QList<FormFields> forms;
    QString lastPart;
    // Each part row posts its own cost and price as text, its profit as price less cost, and a
    // total of "0". For example, prixt 1500 and prixg 1000 give priixbini 500.
    for (const ServerRow& line : cart) {
        const Result<double> price = realOf(line, u"prixt");
        const Result<double> cost = realOf(line, u"prixg");
        if (!price || !cost)
            return Failure{u"line \"" + line.value(u"nomproduit") + u"\": " +
                           (price ? cost.error() : price.error())};
        // The order row repeats the last cart line's name as its problem. For an empty cart, this
        // name stays empty.
        lastPart = line.value(u"nomproduit");
        forms.append(ripForm(order, line.value(u"prixg"), line.value(u"prixt"), *price - *cost,
                             bonNumber, lastPart, QStringLiteral("0")));
    }
    // The order row's price is the typed total and its cost is the parts total. A total of 5000
    // with parts of 3200 posts prixg 3200, prixt 5000 and a profit of 1800.
    const double price = double(*total);
    const double cost = double(*parts);
    forms.append(ripForm(order, formatReal(cost), formatReal(price), price - cost, bonNumber,
                         lastPart, order.total));
    return forms;
}

Counts countRepairs(const QList<ServerRow>& rows)
{
    Counts counts;
    for (const ServerRow& row : rows) {
        const QString etat = row.value(u"etat");
        // Only "Nom" rows with a total above 0 count as open, so a "Nom" part row with total 0 is
        // skipped. An unreadable total stops the count with the counts reached so far.
        if (etat == u"Nom") {
            const Result<bool> open = isOrderRow(row);
            if (!open) {
                counts.error = open.error();
                return counts;
            }
            if (*open)
                ++counts.open;
        }
        // Repaired rows are counted without reading their total, so part rows marked "oui" count
        // too.
        if (etat == u"oui")
            ++counts.repaired;
    }
    return counts;
}

QList<ServerRow> searchRows(const QList<ServerRow>& rows, const QString& text)
{
    QList<ServerRow> found;
    for (const ServerRow& row : rows) {
        // A row with no `telephone` key never matches, not even an empty search text, because the
        // comparison is made against an empty optional.
        if (row.text(u"telephone") == text)
            found.append(row);
    }
    return found;
}

Choice pickRows(const QList<ServerRow>& rows, const QString& phone)
{
    Choice choice;
    for (const ServerRow& row : rows) {
        // Rows of other phones are skipped before their total is read, so an unreadable total on
        // them never stops the choice.
        if (row.text(u"phone") != phone)
            continue;
        const Result<bool> order = isOrderRow(row);
        if (!order) {
            choice.error = order.error();
            return choice;
        }
        if (*order)
            choice.rows.append(row);
    }
    return choice;
}

FormFields stateForm(const ServerRow& row)
{
    return {{QStringLiteral("etat"), QStringLiteral("oui")},
            {QStringLiteral("phone"), row.value(u"phone")},
            {QStringLiteral("id"), row.value(u"id")}};
}

Result<FormFields> deliveryForm(const ServerRow& row, const QString& nom, const QString& phone,
                                const QDateTime& now)
{
    const Result<QString> cost = wholeText(row, u"prixg");
    const Result<QString> price = wholeText(row, u"prixt");
    const Result<QString> profit = wholeText(row, u"prixbene");
    // All three amounts are read before any is used. The first failure in the order cost, price,
    // profit is the one reported.
    for (const Result<QString>* value : {&cost, &price, &profit}) {
        if (!*value)
            return Failure{value->error()};
    }
    const QString zero = QStringLiteral("0");
    // A delivery is one sale of the repair: the counters' sale line with the row's amounts,
    // no barcode, no bon and no seller.
    const ServerRow line{
        {QStringLiteral("id"), row.value(u"nomproduit")},
        {QStringLiteral("nomproduit"), QStringLiteral("reparation")},
        {QStringLiteral("prixg"), *cost},
        {QStringLiteral("prixt"), *price},
        {QStringLiteral("priixbini"), *profit},
        {QStringLiteral("prixbini2"), zero},
        {QStringLiteral("codebar"), zero},
        {QStringLiteral("verssement"), zero},
        {QStringLiteral("cridi"), zero},
        {QStringLiteral("qt"), QStringLiteral("1")},
        {QStringLiteral("prixg2"), zero},
    };
    // Line number 0 gives the stamp `unm` 0.
    return sale::saleLineForm(line, 0, zero, sale::Seller{zero, zero, nom, phone}, now);
}

bool sameDelivery(const ServerRow& a, const ServerRow& b)
{
    // The phone and model must match as exact text, while the three amounts are compared as
    // numbers.
    if (a.value(u"phone") != b.value(u"phone") || a.value(u"nomproduit") != b.value(u"nomproduit"))
        return false;
    for (QStringView key : {u"prixg", u"prixt", u"prixbene"}) {
        if (!sameAmount(a.value(key), b.value(key)))
            return false;
    }
    return true;
}

qsizetype deliveryLines(const ServerRow& row, const QList<ServerRow>& saleLines)
{
    const QString model = row.value(u"nomproduit");
    const QString phone = row.value(u"phone");
    qsizetype count = 0;
    for (const ServerRow& line : saleLines) {
        // A delivery's sale line is named "reparation" and carries the repair's model under `id`,
        // as `deliveryForm` builds it. Lines of the same model for another phone or at other
        // amounts are not counted.
        if (line.value(u"nomproduit") != u"reparation" || line.value(u"id") != model ||
            line.value(u"telephone") != phone)
            continue;
        // The sale line holds the profit under the name the server reads it back with.
        if (sameAmount(line.value(u"prixg"), row.value(u"prixg")) &&
            sameAmount(line.value(u"prixt"), row.value(u"prixt")) &&
            sameAmount(line.value(u"prixbene"), row.value(u"prixbene")))
            ++count;
    }
    return count;
}

} // namespace shop::repair
