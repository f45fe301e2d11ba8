#include "sales/salehistory.h"

#include "records/filterlist.h"
#include "records/numbers.h"
#include "records/salemoney.h"
#include "sales/salehistoryrows.h"

#include <QThreadPool>

#include <array>

// The sales history's passes over the sale lines: the period search, its best seller and the
// text search. A large shop's period is a hundred thousand lines, read on every search and
// keystroke: lines of one answer are read by their place in it, through its numbered texts.
namespace shop::history {
namespace {

const QString kCodebar = QStringLiteral("codebar");
// How many rows ahead of the one read the long passes start loading a value of a line the
// program built; the lines of a decoded answer lie side by side already.
constexpr qsizetype kAhead = 16;
const QString kQt = QStringLiteral("qt");
const QString kPrixt = QStringLiteral("prixt");
const QString kRetour = QStringLiteral("retour");

// The keys whose texts the period search (the first three) and the best seller number.
QStringList periodKeys()
{
    return {QStringLiteral("date"), QStringLiteral("yearr"), QStringLiteral("mois"), kCodebar};
}

// How a line counts by the rule (sale::lineCount), read through its keys: `retour` first,
// and the price and whether a return line records its return only for the few lines that
// carry a return. A line without `retour` is a plain sale.
struct Rule {
    Key retour{kRetour}, prixt{kPrixt};
    sale::ReturnRecords records;
    explicit Rule(const QList<ServerRow>& lines) : records(lines) {}

    Result<sale::LineCount> count(const Line& line)
    {
        const RowStore::Number number = retour.number(line);
        if (!(number.flags & RowStore::Number::Present))
            return sale::LineCount{};
        if (!(number.flags & RowStore::Number::Real))
            return Failure{QString::fromUtf16(invalidDouble)};
        const sale::LineKind kind = sale::lineKind(line.row(), number.value);
        if (kind == sale::LineKind::Sale)
            return sale::LineCount{};
        const Result<double> price = prixt.real(line);
        if (!price)
            return Failure{price.error()};
        return sale::lineCount(kind, number.value, *price,
                               kind == sale::LineKind::Returned && records.elsewhere(line.row()),
                               kind == sale::LineKind::ReturnLine ? records.named(line.row())
                                                                  : std::nullopt);
    }
    // The pieces a line adds to its day: sold ones, less those that came back.
    Result<qint64> units(Key& qt, const Line& line)
    {
        const Result<sale::LineCount> counted = count(line);
        if (!counted)
            return Failure{counted.error()};
        const int sign = int(counted->sold) - int(counted->piecesBack);
        if (sign == 0)
            return qint64(0);
        if (counted->named)
            return sign * qint64(counted->named->qt);
        const Result<qint64> pieces = qt.whole(line);
        if (!pieces)
            return pieces;
        return sign * *pieces;
    }
};

// Whether a sale line's barcode names a product: credit payments (" 0"), settled credits
// (none), repair deliveries and manual entries ("0") name none.
bool isProduct(std::optional<QStringView> codebar)
{
    if (!codebar)
        return false;
    const QStringView code = codebar->trimmed();
    return !code.isEmpty() && code != u"0";
}

// Whether the line is the record of a return ("…(R)"); a `retour` that does not read makes it
// none.
bool isReturnLine(Key& retour, const Line& line)
{
    const RowStore::Number number = retour.number(line);
    return (number.flags & RowStore::Number::Present) && (number.flags & RowStore::Number::Real) &&
           sale::lineKind(line.row(), number.value) == sale::LineKind::ReturnLine;
}

// A test of one key's text, answered once for neighbouring decoded lines that share the text's
// cell (the lines of one day share their date, month and year).
class SharedCell
{
public:
    explicit SharedCell(QString key) : m_key(std::move(key)) {}
    template <class Test> bool test(const Line& line, Test matches)
    {
        if (!line.store())
            return matches(m_key.view(line));
        const quint32 cell = m_key.cell(line);
        if (line.store() == m_store && line.chunk() == m_chunk && cell == m_cell)
            return m_answer;
        m_store = line.store();
        m_chunk = line.chunk();
        m_cell = cell;
        m_answer = matches(cell < RowStore::kNotText ? std::optional(m_store->view(m_chunk, cell))
                                                     : std::nullopt);
        return m_answer;
    }
    // Starts loading the text of a line the program built that will be read soon.
    void warm(const ServerRow& row, qsizetype size = -1)
    {
        if (row.store())
            return;
        Line ahead;
        ahead.at(row);
        const std::optional<QStringView> text = m_key.view(ahead);
        if (text && (size < 0 || text->size() == size))
            __builtin_prefetch(text->data());
    }

private:
    Key m_key;
    const RowStore* m_store = nullptr;
    quint32 m_chunk = 0;
    quint32 m_cell = 0;
    bool m_answer = false;
};

// The sums one line adds to the period; false (with the reason) when a value does not read.
struct LineColumns {
    Key verssement{QStringLiteral("verssement")}, cridi{QStringLiteral("cridi")}, prixt{kPrixt},
        qt{kQt}, retour{kRetour}, prixbene{QStringLiteral("prixbene")},
        prixbene2{QStringLiteral("prixbene2")}, prixg{QStringLiteral("prixg")},
        prixg2{QStringLiteral("prixg2")};

    Result<bool> count(const Line& line, Rule& rule, PeriodFigures& f)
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
        const Result<double> price = prixt.real(line);
        if (!price)
            return Failure{price.error()};
        const Result<sale::LineCount> counted = rule.count(line);
        if (!counted)
            return Failure{counted.error()};
        // The day's money: what its sales brought in, less what its returns gave back.
        const sale::LineMoney money =
            sale::lineMoney(*counted, {*returned, *price, *quantity, *paid, *owed});
        f.sales += money.takings - money.givenBack;
        f.returns += money.givenBack;
        // The other figures follow the sales that count; a return takes its share of them off
        // when the pieces came back, and a price given back on kept pieces comes off the profit.
        const double share = double(counted->sold) - (counted->piecesBack ? counted->back : 0.0);
        const double priceCut = counted->piecesBack ? 0.0 : money.givenBack;
        double* sums[] = {&f.profit, &f.avgCostProfit, &f.wholesale, &f.avgCostWholesale};
        Key* prices[] = {&prixbene, &prixbene2, &prixg, &prixg2};
        double read[4] = {};
        // A named return line takes off its sold line's profit and costs as they stand now.
        const std::optional<sale::NamedLine>& named = counted->named;
        for (int i = 0; i < 4; ++i) {
            if (share == 0 && (i >= 2 || priceCut == 0))
                continue;
            if (named) {
                read[i] =
                    std::array{named->prixbene, named->prixbene2, named->prixg, named->prixg2}[i];
                continue;
            }
            const Result<double> value = prices[i]->real(line);
            if (!value)
                return Failure{value.error()};
            read[i] = *value;
        }
        // A line without an average cost (a repair delivery, a manual entry: `prixg2` 0)
        // counts its own cost and profit as their averages.
        if (read[3] == 0 && (share != 0 || priceCut != 0)) {
            const Result<double> average =
                named ? Result<double>(named->prixg2) : prixg2.real(line);
            if (average && *average == 0) {
                read[1] = read[0];
                read[3] = read[2];
            }
        }
        const double pieces = counted->qt(*quantity);
        for (int i = 0; i < 4; ++i) {
            if (share == 0 && (i >= 2 || priceCut == 0))
                continue;
            *sums[i] += read[i] * pieces * share - (i < 2 ? priceCut : 0.0);
        }
        // What was paid on the day's lines: the down payments of sales on credit and the
        // instalments. What a return gives back comes off once, under returns.
        if (counted->sold)
            f.payments += *paid;
        return true;
    }
};

// The best seller's walk, with each barcode as a small number: `shownId` gives a shown row's,
// `lineId` a line's (kUnknown for a barcode no shown row carries); `barcodes` is how many
// numbers are known beforehand.
constexpr quint32 kUnknown = 0xFFFFFFFF;
template <class ShownId, class LineId>
dash::Partial<dash::Seller> sellerWalk(const QList<ServerRow>& lines, const QList<ServerRow>& shown,
                                       quint32 barcodes, ShownId shownId, LineId lineId)
{
    (void)lineId; // the seller is named after a shown line only
    // Each shown row's quantity is summed once per barcode; the walk over `lines` then reads
    // the sums, which is what summing the shown rows again for every line would give. A
    // line's pieces count on its day as the money does (Rule::units): those that came back
    // come off on the day of their return, and the seller is never named after a return line.
    QList<qint64> sold(barcodes, 0); // by barcode
    QHash<quint32, QString> bad;
    Line line;
    Key qt(kQt), retour(kRetour), name(QStringLiteral("nomproduit")), codebar(kCodebar);
    Rule rule(lines);
    for (const ServerRow& row : shown) {
        const quint32 id = shownId(row);
        if (id >= quint32(sold.size()))
            sold.resize(qsizetype(id) + 1, 0);
        if (!bad.isEmpty() && bad.contains(id))
            continue;
        line.at(row);
        // A line of no product (a credit payment, a settled credit, a repair, a manual entry:
        // no barcode, or "0") is no product to rank: its pieces count for none.
        if (!isProduct(codebar.view(line)))
            continue;
        const Result<qint64> count = rule.units(qt, line);
        qint64& sum = sold[id];
        if (!count)
            bad.insert(id, count.error());
        else if (qAddOverflow(sum, *count, &sum))
            bad.insert(id, QString::fromUtf16(invalidNumber));
    }
    const auto unitsOf = [&sold](quint32 id) {
        return id < quint32(sold.size()) ? sold[id] : qint64(0);
    };
    const auto nameOf = [&name](const Line& at) {
        const std::optional<QStringView> text = name.view(at);
        return text ? text->toString() : QString();
    };
    // The seller is named after the last line of the period holding the largest count; a
    // period that sold nothing (only returns) has no seller.
    if (bad.isEmpty()) {
        qint64 top = 0;
        for (const qint64 count : std::as_const(sold))
            top = std::max(top, count);
        if (top <= 0)
            return {dash::Seller{QString(), 0}, {}};
        for (qsizetype r = shown.size() - 1; r >= 0; --r) {
            if (unitsOf(shownId(shown[r])) != top)
                continue;
            line.at(shown[r]);
            if (!isReturnLine(retour, line))
                return {dash::Seller{nameOf(line), top}, {}};
        }
    }
    // The walk reads each line's barcode and takes its name only when it leads, so that the
    // long list of every line is not copied.
    dash::Partial<dash::Seller> best{dash::Seller{QString(), 0}, {}};
    for (qsizetype r = 0; r < shown.size(); ++r) {
        const quint32 id = shownId(shown[r]);
        if (const auto stop = bad.constFind(id); stop != bad.cend()) {
            best.error = *stop;
            break;
        }
        const qint64 count = unitsOf(id);
        if (count <= 0 || count < best.value.units)
            continue;
        line.at(shown[r]);
        if (!isReturnLine(retour, line)) {
            best.value.units = count;
            best.value.name = nameOf(line);
        }
    }
    return best;
}

} // namespace

PeriodResult periodSearch(const QList<ServerRow>& lines, const QList<ServerRow>& credits,
                          const QString& period)
{
    PeriodResult result;
    LineColumns columns;
    Rule rule(lines);
    Line line;
    // Adds line r for one key that holds the period; false when a value of it stops the search.
    const auto take = [&](qsizetype r) {
        line.at(lines[r]);
        result.lines.append(lines[r]);
        const Result<bool> counted = columns.count(line, rule, result.figures);
        if (counted)
            return true;
        result.error = counted.error();
        result.stoppedIdd = lines[r].value(u"idd");
        result.stoppedProduct = lines[r].value(u"nomproduit");
        return false;
    };
    const QStringList keys = periodKeys().mid(0, 3);
    const auto isPeriod = [&period](std::optional<QStringView> value) {
        return value && *value == period;
    };
    if (const RowStore* answer = wholeAnswer(lines)) {
        // Every line of one answer: each key's texts are numbered once per answer, and the
        // period's lines are found among the numbers without reading a text.
        std::shared_ptr<const TextIds> numbered[3];
        const quint32* ids[3];
        quint32 wanted[3];
        int used = 0;
        for (const QString& key : keys) {
            numbered[used] = textIds(*answer, key);
            wanted[used] = numbered[used]->of(period);
            ids[used] = numbered[used]->ids.constData();
            if (wanted[used] != TextIds::kNone)
                ++used;
        }
        qsizetype found = 0;
        for (qsizetype r = 0; r < lines.size(); ++r) {
            for (int k = 0; k < used; ++k)
                found += ids[k][r] == wanted[k];
        }
        result.lines.reserve(found);
        for (qsizetype r = 0; r < lines.size(); ++r) {
            for (int k = 0; k < used; ++k) {
                if (ids[k][r] == wanted[k] && !take(r))
                    return result;
            }
        }
    } else {
        SharedCell tests[] = {SharedCell(keys[0]), SharedCell(keys[1]), SharedCell(keys[2])};
        for (qsizetype r = 0; r < lines.size(); ++r) {
            // Texts of another length are told apart without reading them: only a key whose
            // text has the period's length is loaded ahead.
            if (r + kAhead < lines.size()) {
                for (SharedCell& test : tests)
                    test.warm(lines[r + kAhead], period.size());
            }
            line.at(lines[r]);
            for (SharedCell& test : tests) {
                if (test.test(line, isPeriod) && !take(r))
                    return result;
            }
        }
    }
    Key creditDate(QStringLiteral("date")), year(QStringLiteral("year")),
        creditMonth(QStringLiteral("mois")), prixt(kPrixt), cridii(QStringLiteral("cridii"));
    for (const ServerRow& credit : credits) {
        line.at(credit);
        for (Key* key : {&creditDate, &year, &creditMonth}) {
            if (!isPeriod(key->view(line)))
                continue;
            const Result<double> price = prixt.real(line);
            const Result<double> paid = price ? cridii.real(line) : price;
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
    // The lines of one answer and shown rows taken from them: every barcode is numbered once
    // per answer, and the pass over the shown rows reads numbers, not texts.
    if (const RowStore* answer = wholeAnswer(lines)) {
        const bool fromAnswer =
            std::all_of(shown.cbegin(), shown.cend(),
                        [answer](const ServerRow& row) { return row.store() == answer; });
        if (fromAnswer) {
            const std::shared_ptr<const TextIds> barcodes = textIds(*answer, kCodebar);
            const quint32* ids = barcodes->ids.constData();
            // A line without a barcode counts with those whose barcode is empty.
            const quint32 empty = barcodes->of(u"");
            const quint32 none = empty == TextIds::kNone ? TextIds::kNoText : empty;
            const auto at = [ids, none](qsizetype position) {
                return ids[position] == TextIds::kNoText ? none : ids[position];
            };
            return sellerWalk(
                lines, shown, barcodes->count(),
                [&at](const ServerRow& row) { return at(row.position()); }, at);
        }
    }
    // Other rows: the barcodes are numbered as they come, read in place (both lists outlive
    // the pass).
    QHash<QStringView, quint32> numbered;
    Line line;
    Key codebar(kCodebar);
    const auto barcodeOf = [&](const ServerRow& row) {
        line.at(row);
        return codebar.view(line).value_or(QStringView());
    };
    return sellerWalk(
        lines, shown, 0,
        [&](const ServerRow& row) {
            const QStringView barcode = barcodeOf(row);
            auto known = numbered.constFind(barcode);
            if (known == numbered.cend())
                known = numbered.insert(barcode, quint32(numbered.size()));
            return *known;
        },
        [&](qsizetype r) { return numbered.value(barcodeOf(lines[r]), kUnknown); });
}

TextSearch filterLines(const QList<ServerRow>& lines, const QString& key, const QString& text)
{
    TextSearch search;
    if (text.isEmpty()) {
        search.rows = lines;
        return search;
    }
    // The same match as the other list searches, with the sums of what it keeps in one pass:
    // the money and the pieces of the lines found, as the period's figures count them.
    Key value(key), prixt(kPrixt), qt(kQt), retour(kRetour),
        verssement(QStringLiteral("verssement")), cridi(QStringLiteral("cridi"));
    Rule rule(lines);
    Line line;
    // Adds line r; false when its numbers stop the search.
    const auto take = [&](qsizetype r) {
        const Result<double> price = prixt.real(line);
        const Result<double> quantity = price ? qt.real(line) : price;
        // Older lines carry no payment or credit: a cash sale.
        const auto optional = [&line](Key& column) -> Result<double> {
            if (!(column.number(line).flags & RowStore::Number::Present))
                return 0.0;
            return column.real(line);
        };
        const Result<double> paid = quantity ? optional(verssement) : quantity;
        const Result<double> owed = paid ? optional(cridi) : paid;
        const Result<sale::LineCount> counted =
            owed ? rule.count(line) : Result<sale::LineCount>(Failure{owed.error()});
        const Result<qint64> units =
            counted ? rule.units(qt, line) : Result<qint64>(Failure{counted.error()});
        if (!units) {
            search.error = units.error();
            return false;
        }
        const RowStore::Number returned = retour.number(line);
        const sale::LineMoney money =
            sale::lineMoney(*counted, {returned.value, *price, *quantity, *paid, *owed});
        search.total += money.takings - money.givenBack;
        if (qAddOverflow(search.count, *units, &search.count)) {
            search.error = QString::fromUtf16(invalidNumber);
            return false;
        }
        search.rows.append(lines[r]);
        return true;
    };
    const RowStore* answer = lines.isEmpty() ? nullptr : lines.first().store();
    const bool oneAnswer =
        answer && std::all_of(lines.cbegin(), lines.cend(),
                              [answer](const ServerRow& row) { return row.store() == answer; });
    if (oneAnswer) {
        // Lines of one answer: each text is matched once, for the first line that holds it
        // (a period repeats its products' names many times).
        const std::shared_ptr<const TextIds> numbered = textIds(*answer, key);
        const quint32* ids = numbered->ids.constData();
        enum : quint8 { Unknown, Holds, Lacks };
        QList<quint8> verdicts(numbered->count(), Unknown);
        for (qsizetype r = 0; r < lines.size(); ++r) {
            quint8& verdict = verdicts[ids[lines[r].position()]];
            if (verdict == Lacks)
                continue;
            line.at(lines[r]);
            if (verdict == Unknown)
                verdict = matchesSearch(value.view(line), text) ? Holds : Lacks;
            if (verdict == Holds && !take(r))
                return search;
        }
        return search;
    }
    SharedCell test(key);
    const auto matches = [&text](std::optional<QStringView> found) {
        return matchesSearch(found, text);
    };
    for (qsizetype r = 0; r < lines.size(); ++r) {
        if (r + kAhead < lines.size())
            test.warm(lines[r + kAhead]);
        line.at(lines[r]);
        if (test.test(line, matches) && !take(r))
            return search;
    }
    return search;
}

void prepareSearches(const QList<ServerRow>& lines, const QString& searchKey)
{
    if (lines.isEmpty())
        return;
    QStringList texts = periodKeys();
    if (!texts.contains(searchKey))
        texts.append(searchKey);
    prepareAhead(lines.first(), texts);
    // Which return line records which sold line is worked out once per answer, as the lines
    // arrive, not at the first search.
    if (lines.first().store()) {
        QThreadPool::globalInstance()->start(
            [row = lines.first()] { sale::ReturnRecords::of(*row.store()); });
    }
}

void prepareTextSearch(const QList<ServerRow>& lines, const QString& searchKey)
{
    if (!lines.isEmpty() && !periodKeys().contains(searchKey))
        prepareAhead(lines.first(), {searchKey});
}

} // namespace shop::history
