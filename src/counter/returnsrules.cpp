#include "counter/returnsrules.h"

#include "records/numbers.h"

#include <algorithm>

namespace shop::returns {

void LineIndex::follow(const QList<ServerRow>& rows)
{
    // A list answered "not modified" is the very list held: no new index.
    if (m_built && rows.constData() == m_rows.constData() && rows.size() == m_rows.size())
        return;
    m_rows = rows;
    m_built = true;
    m_at.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const std::optional<QString> key = rows.at(i).text(m_key))
            m_at[*key].append(i);
    }
    m_sorted = m_at.keys();
    std::sort(m_sorted.begin(), m_sorted.end());
}

QList<qsizetype> LineIndex::positions(const QList<ServerRow>& rows, const QString& text)
{
    follow(rows);
    return m_at.value(text);
}

bool LineIndex::isWholeKey(const QList<ServerRow>& rows, const QString& text)
{
    follow(rows);
    const auto at = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), text);
    if (at == m_sorted.cend() || *at != text)
        return false;
    // Every key that begins with `text` sorts right after it.
    const auto next = at + 1;
    return next == m_sorted.cend() || !next->startsWith(text);
}

bool alreadyReturned(const ServerRow& line, const QSet<QString>& returned)
{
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
        if (quantity == Quantity::One) {
            const Result<qint64> qt = parseWhole(line.value(u"qt"));
            if (!qt || *qt != 1)
                continue;
        }
        // A line whose `retour` cannot be read is not taken back either.
        if (!parseReal(line.value(u"retour")) || alreadyReturned(line, returned))
            continue;
        return at;
    }
    return -1;
}

qsizetype defective(const QList<ServerRow>& catalogue, LineIndex& byCodebar, const QString& codebar)
{
    const QList<qsizetype> at = byCodebar.positions(catalogue, codebar);
    return at.isEmpty() ? -1 : at.first();
}

} // namespace shop::returns
