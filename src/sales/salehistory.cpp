/*
 * Gives the sales table's column headings, cell texts and cell colours, and the figure cards'
 * texts, from sale lines as the server sends them. Headings and card captions come in French or
 * Arabic through `Language::pick`. Cell texts are the stored strings, except the total and the two
 * averages, which are computed. Colours read a line's credit, payment and return figures and, for
 * the credit cell, its credit row. The only state is the four constant colours.
 */
#include "sales/salehistory.h"

#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salerecord.h"
#include "sales/formats.h"
#include "widgets/language.h"

namespace shop::history {
namespace {

QColor material(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

const QColor kGreen = material(0x4CAF50);
const QColor kDeepOrange = material(0xFF5722);
const QColor kAmber = material(0xFFC107);
const QColor kRed = material(0xF44336);

} // namespace

QString heading(Cell cell, const Language& l)
{
    switch (cell) {
    case Cell::Product:
        return l.pick(u"Produit:", u"منتج");
    case Cell::Price:
        return l.pick(u"Prix:", u"السعر");
    case Cell::Total:
        return l.pick(u"Prix T:", u"السعر.ك");
    case Cell::Wholesale:
        return l.pick(u"Prix G:", u"السعر.ج");
    case Cell::Profit:
        return l.pick(u"Bènèf", u":الربح");
    case Cell::AvgWholesale:
        return l.pick(u"M.Prix G:", u"م.السعر.ج");
    case Cell::AvgProfit:
        return l.pick(u"M.Bènèf", u":م.الربح");
    case Cell::Time:
        return l.pick(u"D/V:", u"الوقت");
    case Cell::Credit:
        return l.pick(u"crédit:", u"الديون");
    case Cell::Payment:
        return l.pick(u"Ver:", u"أقساط");
    case Cell::Return:
        return l.pick(u"Retour:", u"إرجاع");
    case Cell::Quantity:
        return l.pick(u"QT:", u"الكمية");
    case Cell::User:
        return l.pick(u"User:", u"المستخدم");
    }
    // Reached only for a value outside the enum's named ones, which gets an empty heading.
    return {};
}

namespace {

// One decimal, or the stored text when it is not a number.
QString oneDecimal(const ServerRow& line, QStringView key)
{
    const QString stored = line.value(key);
    const Result<double> value = parseReal(stored);
    // "12.345" shows as "12.3"; text that does not read as a number shows unchanged.
    return value ? QString::number(*value, 'f', 1) : stored;
}

} // namespace

QString cellText(const ServerRow& line, Cell cell)
{
    switch (cell) {
    case Cell::Product:
        return line.value(u"nomproduit");
    case Cell::Price:
        return line.value(u"prixt");
    case Cell::Total: {
        const QString price = line.value(u"prixt");
        const QString quantity = line.value(u"qt");
        const Result<qint64> p = parseWhole(price);
        const Result<qint64> q = parseWhole(quantity);
        // The total is formed only when both parse as whole numbers and `multiplyWhole` gives a
        // result. "250" and "3" show "750", while "250.5" and "3" show "250.5 × 3".
        const Result<qint64> total = p && q ? multiplyWhole(*p, *q) : Result<qint64>(Failure{});
        return total ? formatWhole(*total) : price + QStringLiteral(" × ") + quantity;
    }
    case Cell::Wholesale:
        return line.value(u"prixg");
    case Cell::Profit:
        return line.value(u"prixbene");
    case Cell::AvgWholesale:
        return oneDecimal(line, u"prixg2");
    case Cell::AvgProfit:
        return oneDecimal(line, u"prixbene2");
    case Cell::Time:
        return line.value(u"timeid");
    case Cell::Credit:
        return QStringLiteral("    ") + line.value(u"cridi");
    case Cell::Payment:
        return QStringLiteral("   ") + line.value(u"verssement");
    case Cell::Return:
        return line.value(u"retour");
    case Cell::Quantity:
        return line.value(u"qt");
    case Cell::User:
        return QStringLiteral("  ") + line.value(u"user");
    }
    return {};
}

namespace {

// The line's credit row owes nothing: paid off, or closed by the line's return.
bool creditRowSettled(const ServerRow& line, const QList<ServerRow>& credits)
{
    // An empty id means `sale::returnedCredit` found no credit row for the line, so it is not
    // settled.
    const QString id = sale::returnedCredit(line, credits).row;
    if (id.isEmpty())
        return false;
    for (const ServerRow& row : credits) {
        if (row.value(u"id") != id)
            continue;
        const Result<qint64> price = parseWhole(row.value(u"prixt"));
        const Result<qint64> paid = parseWhole(row.value(u"cridii"));
        // Only the first row with the id decides. It is settled when its `etat` is "rendu" or its
        // `cridii` reaches its `prixt`: 5000 paid of 5000 is settled, 500 of 5000 is not.
        return row.value(u"etat") == u"rendu" || (price && paid && *paid >= *price);
    }
    return false;
}

} // namespace

QColor cellColour(const ServerRow& line, Cell cell, const QList<ServerRow>& credits)
{
    // Only the credit, payment and return cells are ever coloured; every other cell gets an
    // invalid colour.
    if (cell != Cell::Credit && cell != Cell::Payment && cell != Cell::Return)
        return {};
    const Result<qint64> retour = parseWhole(line.value(u"retour"));
    if (cell == Cell::Return)
        return retour ? (*retour <= 0 ? kGreen : kRed) : QColor();
    const Result<qint64> cridi = parseWhole(line.value(u"cridi"));
    const Result<qint64> verssement = parseWhole(line.value(u"verssement"));
    if (!cridi || !verssement)
        return {};
    if (cell == Cell::Credit)
        return *cridi <= 0 || *verssement != 0 || creditRowSettled(line, credits) ? kGreen
                                                                                  : kDeepOrange;
    // Amber only when `verssement` is above 0 and `cridi` is exactly 0: 1500 and 0 give amber,
    // 1500 and 200 give green.
    return *verssement <= 0 || *cridi != 0 ? kGreen : kAmber;
}

QList<CardText> cardTexts(const CardFigures& f, bool administrator, const Language& l)
{
    // A period that sold nothing names no seller, in the screen's language.
    const QString noSeller = dash::noSellerText(l);
    // `money` adds "DA" only in French and nothing in Arabic. `moneyBoth`, used for the sales and
    // returns cards, adds it in both languages.
    const auto money = [&l](double value) -> QString {
        return formatMoney(value) + l.pick(QStringLiteral("DA"), QString());
    };
    const auto moneyBoth = [](double value) -> QString {
        return formatMoney(value) + QStringLiteral("DA");
    };
    const PeriodFigures& p = f.period;
    // The card order must match the `fixed` array below index for index.
    QList<CardText> cards{
        {l.pick(u"Ventes totales:", u"إجمالي المبيعات:"), moneyBoth(p.sales)},
        {l.pick(u"Sans Bénéfices :", u"سعر الجملة"), money(p.wholesale)},
        {l.pick(u"Bénéfices", u"الفائدة:"), money(p.profit)},
        {l.pick(u"Sans Bénéfices Moyen:", u"متوسط سعر الجملة"), money(p.avgCostWholesale)},
        {l.pick(u"Bénéfices Moyen:", u"متوسط الفائدة"), money(p.avgCostProfit)},
        {l.pick(u"Crédit:", u"الديون"), money(p.credit)},
        {l.pick(u"Versement:", u"الأقساط"), money(p.payments)},
        {l.pick(u"Retour: ", u"الإرجاع:"), moneyBoth(p.returns)},
        {l.pick(u"Produit plus vendu:", u"المنتج الأكثر مبيعًا"),
         f.bestSeller.name.isEmpty() ? noSeller : f.bestSeller.name},
        {l.pick(u"Nembre Produit plus vendu:", u"عدد المنتج الأكثر مبيعًا"),
         formatWhole(f.bestSeller.units)},
        {l.pick(u"Totale de recherche:", u"مجموع البحث"), formatReal(f.searchTotal)},
        {l.pick(u"Nembre Produit", u"عدد المنتج "), formatWhole(f.searchCount)},
    };
    if (!administrator) {
        // Crédit, Versement and Retour show to everybody; the others keep fixed texts.
        const QString total = QStringLiteral("total:0.DA");
        const QString wholesale = QStringLiteral("sans benefices: 0.0DA");
        const QString profit = QStringLiteral("benefices:00DA");
        const QString fixed[] = {total, wholesale, profit, wholesale, profit, {},
                                 {},    {},        profit, profit,    profit, profit};
        // The loop relies on `cards` and `fixed` both holding `kCardCount` entries; a replaced
        // card shows the same fixed text as its caption and its value.
        for (int i = 0; i < kCardCount; ++i) {
            if (!fixed[i].isEmpty())
                cards[i] = {fixed[i], fixed[i]};
        }
    }
    return cards;
}

} // namespace shop::history
