/*
 * Applies the return rules to a counter's sale lines through a LineIndex, which maps the text of
 * one key to row positions. Each look-up first calls follow, which rebuilds the hash and the
 * sorted key list only when it is handed a list other than the one it holds. returnable and
 * returnChoices walk a barcode's positions newest first. They skip lines that are not of one piece
 * when that is asked, lines whose retour cannot be read and lines already taken back.
 * whyNotReturnable and noReturnText explain an empty result, and defective finds the catalogue row
 * for a defect.
 */
#include "counter/returnsrules.h"

#include "records/numbers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shop::returns {

void LineIndex::follow(const QList<ServerRow>& rows)
{
    // A list answered "not modified" is the very list held: no new index.
    if (m_built && rows.constData() == m_rows.constData() && rows.size() == m_rows.size())
        return;
    // Holding the same shared data lets the pointer check above recognise this list next time; the
    // old positions are then dropped before the rows are indexed again.
    m_rows = rows;
    m_built = true;
    m_at.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row whose key gives no text is left out, so it is never found by positions or
        // isWholeKey.
        if (const std::optional<QString> key = rows.at(i).text(m_key))
            m_at[*key].append(i);
    }
    // The hash keys are already distinct; sorting them lets isWholeKey search them by halves.
    m_sorted = m_at.keys();
    std::sort(m_sorted.begin(), m_sorted.end());
}

QList<qsizetype> LineIndex::positions(const QList<ServerRow>& rows, const QString& text)
{
    follow(rows);
    // An unknown text gives an empty list, which callers read as "not sold".
    return m_at.value(text);
}

bool LineIndex::isWholeKey(const QList<ServerRow>& rows, const QString& text)
{
    follow(rows);
    const auto at = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), text);
    // Example: with keys "12" and "123", the text "12" is found but "123" follows it and starts
    // with it, so this gives false; "123" has nothing after it, so it gives true.
    if (at == m_sorted.cend() || *at != text)
        return false;
    // Every key that begins with `text` sorts right after it.
    const auto next = at + 1;
    return next == m_sorted.cend() || !next->startsWith(text);
}

bool alreadyReturned(const ServerRow& line, const QSet<QString>& returned)
{
    // An unreadable retour does not count as returned here; returnable and returnChoices skip such
    // lines on their own check.
    const Result<double> retour = parseReal(line.value(u"retour"));
    return (retour && *retour > 0) || returned.contains(line.value(u"idd"));
}

qsizetype returnable(const QList<ServerRow>& lines, LineIndex& byCodebar, const QString& codebar,
                     Quantity quantity, const QSet<QString>& returned)
{
    // The newest line first: the piece brought back is the one sold last, from the lot on the
    // shelf, not a line of an older lot or day.
    const QList<qsizetype> found = byCodebar.positions(lines, codebar);
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const qsizetype at = *it;
        const ServerRow& line = lines.at(at);
        // Quantity One keeps only lines whose qt parses to exactly 1; a qt of "2" or one that
        // cannot be read is passed over.
        if (quantity == Quantity::One) {
            const Result<qint64> qt = parseWhole(line.value(u"qt"));
            if (!qt || *qt != 1)
                continue;
        }
        // A line whose `retour` cannot be read is not taken back either.
        if (!parseReal(line.value(u"retour")) || alreadyReturned(line, returned))
            continue;
        // The result is a position in `lines`, not in `found`.
        return at;
    }
    return -1;
}

QList<qsizetype> returnChoices(const QList<ServerRow>& lines, LineIndex& byCodebar,
                               const QString& codebar, Quantity quantity,
                               const QSet<QString>& returned)
{
    QList<qsizetype> choices;
    QSet<QString> kinds;
    const QList<qsizetype> found = byCodebar.positions(lines, codebar);
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const ServerRow& line = lines.at(*it);
        if (quantity == Quantity::One) {
            const Result<qint64> qt = parseWhole(line.value(u"qt"));
            if (!qt || *qt != 1)
                continue;
        }
        if (!parseReal(line.value(u"retour")) || alreadyReturned(line, returned))
            continue;
        // A sale counts as credit when either verssement or cridi reads above 0; an unreadable
        // value counts as 0.
        const bool credit = parseReal(line.value(u"verssement")).valueOr(0) > 0 ||
                            parseReal(line.value(u"cridi")).valueOr(0) > 0;
        // The 0x1f separator keeps field values from running together. For example, two cash sales
        // with the same phone, size and price share one kind, so only the newer one is offered.
        const QString kind = QStringList{credit ? u"c"_s : u"p"_s, line.value(u"telephone"),
                                         line.value(u"taille"), line.value(u"prixt")}
                                 .join(QChar(0x1f));
        if (kinds.contains(kind))
            continue;
        kinds.insert(kind);
        choices.append(*it);
    }
    return choices;
}

NoReturn whyNotReturnable(const QList<ServerRow>& lines, LineIndex& byCodebar,
                          const QString& codebar, Quantity quantity, const QSet<QString>& returned)
{
    const QList<qsizetype> found = byCodebar.positions(lines, codebar);
    if (found.isEmpty())
        return NoReturn::NotSold;
    // Under quantity One, a line that any quantity could return means the lines exist but none is
    // of one piece; otherwise every line was taken back or could not be read.
    if (quantity == Quantity::One &&
        returnable(lines, byCodebar, codebar, Quantity::Any, returned) >= 0)
        return NoReturn::NoSinglePiece;
    return NoReturn::AllReturned;
}

std::pair<QString, QString> noReturnText(NoReturn why, const QString& codebar)
{
    switch (why) {
    case NoReturn::NotSold:
        return {QStringLiteral("Aucune vente du code %1 : rien à retourner.").arg(codebar),
                QStringLiteral("لا يوجد أي بيع للرمز %1: لا شيء للإرجاع.").arg(codebar)};
    case NoReturn::AllReturned:
        return {QStringLiteral("Le produit du code %1 a déjà été retourné : rien d'autre à "
                               "retourner.")
                    .arg(codebar),
                QStringLiteral("تم إرجاع منتج الرمز %1 من قبل: لا شيء آخر للإرجاع.").arg(codebar)};
    case NoReturn::NoSinglePiece:
        break;
    }
    // NoSinglePiece breaks out of the switch and gets this text.
    return {QStringLiteral("Aucune vente d'une seule pièce du code %1 : utilisez « Retour » (F3).")
                .arg(codebar),
            QStringLiteral("لا يوجد بيع لقطعة واحدة للرمز %1: استعمل «إرجاع» (F3).").arg(codebar)};
}

qsizetype defective(const QList<ServerRow>& catalogue, LineIndex& byCodebar, const QString& codebar)
{
    const QList<qsizetype> at = byCodebar.positions(catalogue, codebar);
    // Position 0 of the list is the earliest row of that barcode in the catalogue.
    return at.isEmpty() ? -1 : at.first();
}

} // namespace shop::returns
