#include "records/alertrules.h"

#include "records/numbers.h"

#include <QDebug>
#include <QHash>

namespace shop::alerts {
namespace {

const QString kCodebar = QStringLiteral("codebar");
const QString kStock = QStringLiteral("stock");
const QString kExp = QStringLiteral("exp");

// Units left (stock less sold), or none with a console line when `stock` is not whole.
std::optional<qint64> unitsLeft(const ServerRow& product, qsizetype sold, qsizetype& stockHint)
{
    const std::optional<QStringView> text = product.findText(kStock, stockHint);
    const Result<qint64> stock = text ? parseWhole(*text) : Result<qint64>(Failure{});
    qint64 left = 0;
    if (!stock || qSubOverflow(*stock, qint64(sold), &left)) {
        qWarning().noquote() << "alert rules: product" << product.value(kCodebar)
                             << "skipped, its stock is not a whole number:"
                             << product.value(kStock);
        return std::nullopt;
    }
    return left;
}

// The rows whose units left pass the test, in order.
template <class Test>
QList<ServerRow> byUnitsLeft(const QList<ServerRow>& catalogue, const SoldCounts& sold, Test test)
{
    QList<ServerRow> selected;
    qsizetype hint = 0;
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const std::optional<qint64> left = unitsLeft(catalogue[i], sold.value(i), hint);
        if (left && test(*left))
            selected.append(catalogue[i]);
    }
    return selected;
}

// The `exp` text of a month that may lie outside 1 to 12: none when it does, or when today's
// day does not exist in it.
std::optional<QString> expText(int year, qint64 month, int day)
{
    if (month < 1 || month > 12)
        return std::nullopt;
    const QDate target(year, int(month), day);
    if (!target.isValid())
        return std::nullopt;
    return target.toString(u"yyyy-MM-dd");
}

QList<ServerRow> withExp(const QList<ServerRow>& catalogue, const std::optional<QString>& target)
{
    QList<ServerRow> selected;
    if (!target)
        return selected;
    qsizetype hint = 0;
    for (const ServerRow& product : catalogue) {
        const std::optional<QStringView> exp = product.findText(kExp, hint);
        if (exp && *exp == *target)
            selected.append(product);
    }
    return selected;
}

} // namespace

SoldCounts soldCounts(const QList<ServerRow>& catalogue, const QList<ServerRow>& sales)
{
    // Each sale line finds its catalogue row through one hash of the catalogue's barcodes, so
    // the lines are read once. The barcodes are copied side by side first: the lookups then
    // compare against one small block of memory instead of strings spread over the whole
    // catalogue, which is what a large shop's run spends its time on.
    QString codes;
    QList<std::pair<qsizetype, qsizetype>> spans(catalogue.size(), {-1, 0}); // in `codes`
    qsizetype hint = 0;
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        if (const std::optional<QStringView> codebar = catalogue[i].findText(kCodebar, hint)) {
            spans[i] = {codes.size(), codebar->size()};
            codes += *codebar;
        }
    }
    QHash<QStringView, qsizetype> rowOf; // the first row of each barcode
    rowOf.reserve(catalogue.size());
    const auto codeOf = [&codes, &spans](qsizetype i) {
        return QStringView(codes).sliced(spans[i].first, spans[i].second);
    };
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        if (spans[i].first >= 0 && !rowOf.contains(codeOf(i)))
            rowOf.insert(codeOf(i), i);
    }
    SoldCounts sold(catalogue.size(), 0);
    hint = 0;
    for (const ServerRow& line : sales) {
        const std::optional<QStringView> codebar = line.findText(kCodebar, hint);
        if (!codebar)
            continue;
        const auto row = rowOf.constFind(QStringView(*codebar));
        if (row != rowOf.cend())
            ++sold[*row];
    }
    // Rows that share a barcode share its count.
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        if (spans[i].first >= 0)
            sold[i] = sold[rowOf.value(codeOf(i))];
    }
    return sold;
}

QList<ServerRow> lowStock(const QList<ServerRow>& catalogue, const SoldCounts& sold,
                          std::optional<qint64> threshold)
{
    if (!threshold)
        return {};
    return byUnitsLeft(catalogue, sold, [t = *threshold](qint64 left) { return left <= t; });
}

QList<ServerRow> lastPiece(const QList<ServerRow>& catalogue, const SoldCounts& sold)
{
    return byUnitsLeft(catalogue, sold, [](qint64 left) { return left == 1; });
}

std::optional<QString> expiryAheadTarget(QDate today, qint64 months)
{
    // Beyond these the month is out of range whatever today is; checking first keeps M + N
    // from overflowing.
    if (months < -12 || months > 24)
        return std::nullopt;
    qint64 month = today.month() + months;
    int year = today.year();
    if (month > 12) {
        month -= 12;
        ++year;
    }
    return expText(year, month, today.day());
}

std::optional<QString> expiryBackTarget(QDate today, qint64 months)
{
    if (months < -12 || months > 12)
        return std::nullopt;
    return expText(today.year(), today.month() - months, today.day());
}

QList<ServerRow> expiringAhead(const QList<ServerRow>& catalogue, QDate today,
                               std::optional<qint64> months)
{
    return months ? withExp(catalogue, expiryAheadTarget(today, *months)) : QList<ServerRow>{};
}

QList<ServerRow> expiredBack(const QList<ServerRow>& catalogue, QDate today,
                             std::optional<qint64> months)
{
    return months ? withExp(catalogue, expiryBackTarget(today, *months)) : QList<ServerRow>{};
}

} // namespace shop::alerts
