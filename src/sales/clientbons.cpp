#include "sales/clientbons.h"

#include "records/numbers.h"
#include "records/salemoney.h"
#include "sales/figures.h"

#include <QHash>

namespace shop::bons {
namespace {

// How many rows ahead of the one read the scans start loading its value.
constexpr qsizetype kAhead = 16;

// What one line adds to its bon: its price and what was paid of it.
Result<std::pair<qint64, qint64>> lineAmounts(const ServerRow& line)
{
    // A returned sale and the line that recorded its return bring nothing in and leave
    // nothing owed.
    const Result<sale::LineReturn> returned = sale::lineReturn(line);
    if (!returned)
        return Failure{returned.error()};
    if (returned->kind != sale::LineKind::Sale)
        return std::pair<qint64, qint64>{0, 0};
    const Result<qint64> prixt = parseWhole(line.value(u"prixt"));
    const Result<qint64> qt = prixt ? parseWhole(line.value(u"qt")) : prixt;
    const Result<qint64> price = qt ? multiplyWhole(*prixt, *qt) : qt;
    const Result<qint64> verssement = price ? parseWhole(line.value(u"verssement")) : price;
    if (!verssement)
        return Failure{verssement.error()};
    // A line without `cridi` (older lines) is taken as no credit.
    const QString cridiText = line.value(u"cridi");
    const Result<qint64> cridi = cridiText.isEmpty() ? Result<qint64>(0) : parseWhole(cridiText);
    if (!cridi)
        return Failure{cridi.error()};
    const qint64 paid = *verssement <= 0 && *cridi <= 0 ? *price : *verssement;
    return std::pair{*price, paid};
}

} // namespace

ClientPurchases clientPurchases(const QList<ServerRow>& lines, const QString& phone)
{
    ClientPurchases found;
    QHash<QString, qsizetype> positions;
    dash::Column telephone(QStringLiteral("telephone"));
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size())
            telephone.warm(lines[r + kAhead]);
        const QString* owner = telephone.in(line);
        if (!owner || *owner != phone)
            continue;
        found.lines.append(line);
        const QString numbon = line.value(u"numbon");
        if (!positions.contains(numbon)) {
            positions.insert(numbon, found.bons.size());
            found.bons.append({numbon, 0, 0, line.value(u"date")});
        }
    }
    for (const ServerRow& line : std::as_const(found.lines)) {
        const Result<std::pair<qint64, qint64>> amounts = lineAmounts(line);
        if (!amounts) {
            found.error = amounts.error();
            break;
        }
        ClientBon& bon = found.bons[positions.value(line.value(u"numbon"))];
        if (qAddOverflow(bon.total, amounts->first, &bon.total) ||
            qAddOverflow(bon.paid, amounts->second, &bon.paid)) {
            found.error = QString::fromUtf16(invalidNumber);
            break;
        }
    }
    return found;
}

QList<ServerRow> bonLines(const QList<ServerRow>& lines, const QString& numbon)
{
    QList<ServerRow> found;
    dash::Column bon(QStringLiteral("numbon"));
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const ServerRow& line = lines[r];
        if (r + kAhead < lines.size())
            bon.warm(lines[r + kAhead]);
        const QString* number = bon.in(line);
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
