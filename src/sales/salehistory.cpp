#include "sales/salehistory.h"

#include "records/filterlist.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"
#include "widgets/language.h"

namespace shop::history {
namespace {

using dash::Column;

const QString kCodebar = QStringLiteral("codebar");
// How many rows ahead of the one read the long passes start loading a value.
constexpr qsizetype kAhead = 16;
const QString kQt = QStringLiteral("qt");
const QString kPrixt = QStringLiteral("prixt");
const QString kRetour = QStringLiteral("retour");

// The sums one line adds to the period; false (with the reason) when a value does not read.
struct LineColumns {
    Column verssement{QStringLiteral("verssement")}, cridi{QStringLiteral("cridi")},
        prixt{kPrixt}, qt{kQt}, retour{kRetour},
        prixbene{QStringLiteral("prixbene")}, prixbene2{QStringLiteral("prixbene2")},
        prixg{QStringLiteral("prixg")}, prixg2{QStringLiteral("prixg2")};

    Result<bool> count(const ServerRow& line, PeriodFigures& f)
    {
        const Result<double> paid = verssement.real(line);
        if (!paid)
            return Failure{paid.error()};
        const Result<double> owed = cridi.real(line);
        if (!owed)
            return Failure{owed.error()};
        const Result<double> returned = retour.real(line);
        if (!returned)
            return Failure{returned.error()};
        const Result<double> quantity = qt.real(line);
        if (!quantity)
            return Failure{quantity.error()};
        // A returned sale brings in nothing and its money given back counts once; the
        // return line that recorded it counts nothing.
        if (sale::lineKind(line, *returned) != sale::LineKind::Sale) {
            f.returns += sale::lineReturn(line, *returned, *quantity).givenBack;
            return true;
        }
        if (*paid > 0 || *owed > 0) {
            f.sales += *paid;
        } else {
            const Result<double> price = prixt.real(line);
            if (!price)
                return Failure{price.error()};
            f.sales += *price * *quantity;
        }
        double* sums[] = {&f.profit, &f.avgCostProfit, &f.wholesale, &f.avgCostWholesale};
        Column* prices[] = {&prixbene, &prixbene2, &prixg, &prixg2};
        for (int i = 0; i < 4; ++i) {
            const Result<double> price = prices[i]->real(line);
            if (!price)
                return Failure{price.error()};
            *sums[i] += *price * *quantity;
        }
        f.payments += *paid;
        return true;
    }
};

QColor material(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

const QColor kGreen = material(0x4CAF50);
const QColor kDeepOrange = material(0xFF5722);
const QColor kAmber = material(0xFFC107);
const QColor kRed = material(0xF44336);

} // namespace

PeriodResult periodSearch(const QList<ServerRow>& lines, const QList<ServerRow>& credits,
                          const QString& period)
{
    PeriodResult result;
    LineColumns columns;
    Column date(QStringLiteral("date")), yearr(QStringLiteral("yearr")), mois(QStringLiteral("mois"));
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        // The lines of one decoded answer lie side by side already; lines the program built
        // lie apart, and have their texts loaded ahead.
        if (r + kAhead < lines.size() && !lines[r + kAhead].store()) {
            // Texts of another length are told apart without reading them: only a key whose
            // text has the period's length is loaded ahead.
            for (Column* key : {&date, &yearr, &mois}) {
                const std::optional<QStringView> ahead = key->view(lines[r + kAhead]);
                if (ahead && ahead->size() == period.size())
                    __builtin_prefetch(ahead->data());
            }
        }
        for (Column* key : {&date, &yearr, &mois}) {
            const std::optional<QStringView> value = key->view(line);
            if (!value || *value != period)
                continue;
            result.lines.append(line);
            const Result<bool> counted = columns.count(line, result.figures);
            if (!counted) {
                result.error = counted.error();
                result.stoppedIdd = line.value(u"idd");
                result.stoppedProduct = line.value(u"nomproduit");
                return result;
            }
        }
    }
    Column creditDate(QStringLiteral("date")), year(QStringLiteral("year")),
        creditMonth(QStringLiteral("mois")), prixt(kPrixt), cridii(QStringLiteral("cridii"));
    for (const ServerRow& credit : credits) {
        for (Column* key : {&creditDate, &year, &creditMonth}) {
            const std::optional<QStringView> value = key->view(credit);
            if (!value || *value != period)
                continue;
            const Result<double> price = prixt.real(credit);
            const Result<double> paid = price ? cridii.real(credit) : price;
            if (!paid) {
                result.error = paid.error();
                return result;
            }
            result.figures.credit += *price - *paid;
        }
    }
    return result;
}

dash::Partial<dash::Seller> bestSeller(const QList<ServerRow>& lines, const QList<ServerRow>& shown)
{
    // Each shown row's quantity is summed once per barcode; the walk over `lines` then reads
    // the sums, which is what summing the shown rows again for every line would give.
    // Barcodes are read in place: both lists outlive the pass, and most lines share a barcode
    // with others. Pieces taken back were not sold: a returned line and the return's own
    // line count nothing, as on the dashboard, and the seller is never named after a return
    // line ("…(R)").
    struct {
        QHash<QStringView, qint64> sold;
        QHash<QStringView, QString> bad;
    } units;
    Column codebar(kCodebar), qt(kQt), retour(kRetour);
    for (const ServerRow& row : shown) {
        const QStringView key = codebar.view(row).value_or(QStringView());
        if (units.bad.contains(key))
            continue;
        const Result<bool> returned = retour.isReturn(row);
        if (!returned) {
            units.bad.insert(key, returned.error());
            continue;
        }
        if (*returned)
            continue;
        const Result<qint64> count = qt.whole(row);
        qint64& sum = units.sold[key];
        if (!count)
            units.bad.insert(key, count.error());
        else if (qAddOverflow(sum, *count, &sum))
            units.bad.insert(key, QString::fromUtf16(invalidNumber));
    }
    Column name(QStringLiteral("nomproduit"));
    // The walk below ends with the largest count and the last line holding it. When no
    // barcode is bad, that count is the largest sum (or 0) as soon as a line carries it, so
    // the last such line is found from the end.
    if (units.bad.isEmpty()) {
        qint64 top = 0;
        for (const qint64 count : std::as_const(units.sold))
            top = std::max(top, count);
        for (qsizetype r = lines.size() - 1; r >= 0; --r) {
            if (units.sold.value(codebar.view(lines[r]).value_or(QStringView()), 0) == top &&
                !retour.isReturnLine(lines[r])) {
                const QString* text = name.in(lines[r]);
                return {dash::Seller{text ? *text : QString(), top}, {}};
            }
        }
    }
    // The walk reads each line's barcode and takes its name only when it leads, so that the
    // long list of every line is not copied.
    dash::Partial<dash::Seller> best{dash::Seller{QString(), 0}, {}};
    for (qsizetype r = 0; r < lines.size(); ++r) {
        if (r + kAhead < lines.size())
            codebar.warm(lines[r + kAhead]);
        const QStringView key = codebar.view(lines[r]).value_or(QStringView());
        if (const auto bad = units.bad.constFind(key); bad != units.bad.cend()) {
            best.error = *bad;
            break;
        }
        const qint64 count = units.sold.value(key, 0);
        if (count >= best.value.units && !retour.isReturnLine(lines[r])) {
            best.value.units = count;
            const QString* text = name.in(lines[r]);
            best.value.name = text ? *text : QString();
        }
    }
    return best;
}

TextSearch filterLines(const QList<ServerRow>& lines, const QString& key, const QString& text)
{
    TextSearch search;
    if (text.isEmpty()) {
        search.rows = lines;
        return search;
    }
    // The same match as the other list searches, with the sums of what it keeps in one pass.
    Column value(key), prixt(kPrixt), qt(kQt);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size())
            value.warm(lines[r + kAhead]);
        if (!matchesSearch(value.view(line), text))
            continue;
        const Result<double> price = prixt.real(line);
        const Result<double> quantity = price ? qt.real(line) : price;
        const Result<qint64> units = quantity ? qt.whole(line) : Result<qint64>(Failure{quantity.error()});
        if (!units) {
            search.error = units.error();
            return search;
        }
        search.total += *price * *quantity;
        if (qAddOverflow(search.count, *units, &search.count)) {
            search.error = QString::fromUtf16(invalidNumber);
            return search;
        }
        search.rows.append(line);
    }
    return search;
}

QString heading(Cell cell, const Language& l)
{
    switch (cell) {
    case Cell::Product: return l.pick(u"Produit:", u"منتج");
    case Cell::Price: return l.pick(u"Prix:", u"السعر");
    case Cell::Total: return l.pick(u"Prix T:", u"السعر.ك");
    case Cell::Wholesale: return l.pick(u"Prix G:", u"السعر.ج");
    case Cell::Profit: return l.pick(u"Bènèf", u":الربح");
    case Cell::AvgWholesale: return l.pick(u"M.Prix G:", u"م.السعر.ج");
    case Cell::AvgProfit: return l.pick(u"M.Bènèf", u":م.الربح");
    case Cell::Time: return l.pick(u"D/V:", u"الوقت");
    case Cell::Credit: return l.pick(u"crédit:", u"الديون");
    case Cell::Payment: return l.pick(u"Ver:", u"أقساط");
    case Cell::Return: return l.pick(u"Retour:", u"إرجاع");
    case Cell::Quantity: return l.pick(u"QT:", u"الكمية");
    case Cell::User: return l.pick(u"User:", u"المستخدم");
    }
    return {};
}

namespace {

// One decimal, or the stored text when it is not a number.
QString oneDecimal(const ServerRow& line, QStringView key)
{
    const QString stored = line.value(key);
    const Result<double> value = parseReal(stored);
    return value ? QString::number(*value, 'f', 1) : stored;
}

} // namespace

QString cellText(const ServerRow& line, Cell cell)
{
    switch (cell) {
    case Cell::Product: return line.value(u"nomproduit");
    case Cell::Price: return line.value(u"prixt");
    case Cell::Total: {
        const QString price = line.value(u"prixt");
        const QString quantity = line.value(u"qt");
        const Result<qint64> p = parseWhole(price);
        const Result<qint64> q = parseWhole(quantity);
        const Result<qint64> total = p && q ? multiplyWhole(*p, *q) : Result<qint64>(Failure{});
        return total ? formatWhole(*total) : price + QStringLiteral(" × ") + quantity;
    }
    case Cell::Wholesale: return line.value(u"prixg");
    case Cell::Profit: return line.value(u"prixbene");
    case Cell::AvgWholesale: return oneDecimal(line, u"prixg2");
    case Cell::AvgProfit: return oneDecimal(line, u"prixbene2");
    case Cell::Time: return line.value(u"timeid");
    case Cell::Credit: return QStringLiteral("    ") + line.value(u"cridi");
    case Cell::Payment: return QStringLiteral("   ") + line.value(u"verssement");
    case Cell::Return: return line.value(u"retour");
    case Cell::Quantity: return line.value(u"qt");
    case Cell::User: return QStringLiteral("  ") + line.value(u"user");
    }
    return {};
}

QColor cellColour(const ServerRow& line, Cell cell)
{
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
        return *cridi <= 0 || *verssement != 0 ? kGreen : kDeepOrange;
    return *verssement <= 0 || *cridi != 0 ? kGreen : kAmber;
}

QList<CardText> cardTexts(const CardFigures& f, bool administrator, const Language& l)
{
    const auto money = [&l](double value) -> QString {
        return formatMoney(value) + l.pick(QStringLiteral("DA"), QString());
    };
    const auto moneyBoth = [](double value) -> QString { return formatMoney(value) + QStringLiteral("DA"); };
    const PeriodFigures& p = f.period;
    QList<CardText> cards{
        {l.pick(u"Ventes totales:", u"إجمالي المبيعات:"), moneyBoth(p.sales)},
        {l.pick(u"Sans Bénéfices :", u"سعر الجملة"), money(p.wholesale)},
        {l.pick(u"Bénéfices", u"الفائدة:"), money(p.profit)},
        {l.pick(u"Sans Bénéfices Moyen:", u"متوسط سعر الجملة"), money(p.avgCostWholesale)},
        {l.pick(u"Bénéfices Moyen:", u"متوسط الفائدة"), money(p.avgCostProfit)},
        {l.pick(u"Crédit:", u"الديون"), money(p.credit)},
        {l.pick(u"Versement:", u"الأقساط"), money(p.payments)},
        {l.pick(u"Retour: ", u"الإرجاع:"), moneyBoth(p.returns)},
        {l.pick(u"Produit plus vendu:", u"المنتج الأكثر مبيعًا"), f.bestSeller.name},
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
        const QString fixed[] = {total,  wholesale, profit, wholesale, profit, {}, {}, {},
                                 profit, profit,    profit, profit};
        for (int i = 0; i < kCardCount; ++i) {
            if (!fixed[i].isEmpty())
                cards[i] = {fixed[i], fixed[i]};
        }
    }
    return cards;
}

} // namespace shop::history
