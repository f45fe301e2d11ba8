#include "sales/clientbons.h"

#include "records/numbers.h"
#include "records/salemoney.h"
#include "records/salerecord.h"
#include "sales/figures.h"

#include <QHash>

#include <cmath>

namespace shop::bons {
namespace {

// How many rows ahead of the one read the scans start loading its value.
constexpr qsizetype kAhead = 16;

// What one line adds to its bon: its price and what was paid of it, less the share given back
// when it was taken back (sale::lineCount): a bon taken back whole comes to nothing and leaves
// nothing owed. The line that recorded a return belongs to no purchase and adds nothing.
Result<std::pair<qint64, qint64>> lineAmounts(const ServerRow& line,
                                              const QList<ServerRow>& credits)
{
    const QString retourText = line.value(u"retour");
    const Result<double> retour = retourText.isEmpty() && !line.contains(u"retour")
                                      ? Result<double>(0.0)
                                      : parseReal(retourText);
    if (!retour)
        return Failure{retour.error()};
    const sale::LineKind kind = sale::lineKind(line, *retour);
    if (kind == sale::LineKind::ReturnLine)
        return std::pair<qint64, qint64>{0, 0};
    const Result<qint64> prixt = parseWhole(line.value(u"prixt"));
    const Result<qint64> qt = prixt ? parseWhole(line.value(u"qt")) : prixt;
    const Result<qint64> price = qt ? multiplyWhole(*prixt, *qt) : qt;
    Result<qint64> verssement = price ? parseWhole(line.value(u"verssement")) : price;
    if (!verssement)
        return Failure{verssement.error()};
    // A line without `cridi` (older lines) is taken as no credit.
    const QString cridiText = line.value(u"cridi");
    const Result<qint64> cridi = cridiText.isEmpty() ? Result<qint64>(0) : parseWhole(cridiText);
    if (!cridi)
        return Failure{cridi.error()};
    // A line on credit was paid at the counter and later on its credit row: the row's paid
    // total says what came in for it.
    if (!credits.isEmpty() && (*verssement > 0 || *cridi > 0)) {
        const sale::ReturnedCredit credit = sale::returnedCredit(line, credits);
        if (!credit.row.isEmpty())
            verssement = credit.paid;
    }
    // What was given back of each, by the rule, whatever the day it was given.
    const sale::LineNumbers numbers{*retour, double(*prixt), double(*qt), double(*verssement),
                                    double(*cridi)};
    const sale::LineCount count = sale::lineCount(kind, *retour, double(*prixt), false);
    const double paid = sale::paid(numbers);
    return std::pair{qint64(double(*price) - sale::givenBackOf(count, numbers, double(*price))),
                     qint64(paid - sale::givenBackOf(count, numbers, paid))};
}

} // namespace

namespace {

// One client's purchases by line place: what a pick hands out, worked out once per answer.
struct Kept {
    QList<qsizetype> places;
    QList<ClientBon> bons;
    QString error;
};

// The lines of `places`, grouped in bons and summed. `places` are the client's lines, in order.
template <class Places>
Kept purchasesAt(const QList<ServerRow>& lines, const Places& places,
                 const QList<ServerRow>& allCredits = {})
{
    Kept kept;
    QHash<QString, qsizetype> positions;
    qsizetype bonHint = 0, dateHint = 0;
    for (const qsizetype r : places) {
        const ServerRow& line = lines[r];
        kept.places.append(r);
        const QString numbon = line.text(u"numbon", bonHint).value_or(QString());
        if (!positions.contains(numbon)) {
            positions.insert(numbon, kept.bons.size());
            kept.bons.append({numbon, 0, 0, line.text(u"date", dateHint).value_or(QString())});
        }
    }
    // The credit rows of the client's bons: a client has few of the shop's many.
    QList<ServerRow> credits;
    for (const ServerRow& row : allCredits) {
        if (positions.contains(row.value(u"numbon")))
            credits.append(row);
    }
    for (const qsizetype r : std::as_const(kept.places)) {
        const ServerRow& line = lines[r];
        const Result<std::pair<qint64, qint64>> amounts = lineAmounts(line, credits);
        if (!amounts) {
            kept.error = amounts.error();
            break;
        }
        ClientBon& bon =
            kept.bons[positions.value(line.text(u"numbon", bonHint).value_or(QString()))];
        if (qAddOverflow(bon.total, amounts->first, &bon.total) ||
            qAddOverflow(bon.paid, amounts->second, &bon.paid)) {
            kept.error = QString::fromUtf16(invalidNumber);
            break;
        }
    }
    return kept;
}

ClientPurchases handedOut(const QList<ServerRow>& lines, const Kept& kept)
{
    ClientPurchases found;
    found.lines.reserve(kept.places.size());
    for (const qsizetype r : kept.places)
        found.lines.append(lines[r]);
    found.bons = kept.bons;
    found.error = kept.error;
    return found;
}

// The places of each phone's lines in one answer, and the purchases of the phones picked so
// far: a large shop's list is walked once, not on every pick.
class ClientIndex
{
public:
    explicit ClientIndex(const QList<ServerRow>& lines)
    {
        qsizetype hint = 0;
        for (qsizetype r = 0; r < lines.size(); ++r) {
            if (const std::optional<QString> phone = lines[r].text(u"telephone", hint))
                m_places[*phone].append(r);
        }
    }
    QList<qsizetype> placesOf(const QString& phone) const { return m_places.value(phone); }
    const Kept& purchases(const QList<ServerRow>& lines, const QString& phone) const
    {
        const auto known = m_picked.constFind(phone);
        if (known != m_picked.cend())
            return *known;
        return *m_picked.insert(phone, purchasesAt(lines, m_places.value(phone)));
    }

private:
    QHash<QString, QList<qsizetype>> m_places;
    mutable QHash<QString, Kept> m_picked; // on the UI thread only, as every pick
};

} // namespace

ClientPurchases clientPurchases(const QList<ServerRow>& lines, const QString& phone,
                                const QList<ServerRow>& credits)
{
    if (const RowStore* answer = wholeAnswer(lines)) {
        const std::shared_ptr<const ClientIndex> index = answer->attached<ClientIndex>(
            QStringLiteral("bons::clientPurchases"), [&lines] { return ClientIndex(lines); });
        // The credit rows change with every payment: what they say is read at each pick.
        if (!credits.isEmpty())
            return handedOut(lines, purchasesAt(lines, index->placesOf(phone), credits));
        return handedOut(lines, index->purchases(lines, phone));
    }
    // A list that is not a whole answer (rows the program built): walked as it is.
    QList<qsizetype> places;
    dash::Column telephone(QStringLiteral("telephone"));
    for (qsizetype r = 0; r < lines.size(); ++r) {
        if (r + kAhead < lines.size())
            telephone.warm(lines[r + kAhead]);
        const std::optional<QStringView> owner = telephone.view(lines[r]);
        if (owner && *owner == phone)
            places.append(r);
    }
    return handedOut(lines, purchasesAt(lines, places, credits));
}

QList<ServerRow> bonLines(const QList<ServerRow>& lines, const QString& numbon)
{
    QList<ServerRow> found;
    dash::Column bon(QStringLiteral("numbon"));
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size())
            bon.warm(lines[r + kAhead]);
        const std::optional<QStringView> number = bon.view(line);
        if (number && *number == numbon)
            found.append(line);
    }
    return found;
}

bool bonShared(const QList<ServerRow>& lines, const QString& numbon, const QString& phone)
{
    for (const ServerRow& line : lines) {
        if (line.value(u"numbon") == numbon && line.value(u"telephone") != phone)
            return true;
    }
    return false;
}

} // namespace shop::bons
