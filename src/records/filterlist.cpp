/*
 * Case-insensitive substring search for list filtering. containsIgnoringCase folds both texts unit
 * by unit and compares them, leaving surrogate pairs and parts over 64 units to Qt. filter_list
 * keeps the rows whose text under a key passes matchesSearch.
 */
#include "filterlist.h"

#include <QChar>

#include <algorithm>

namespace shop {
namespace {

bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// One UTF-16 unit case-folded as QChar does; ASCII directly.
char16_t folded(char16_t unit)
{
    // ASCII is folded by adding 32 to A–Z ('A' 0x41 becomes 'a' 0x61), without QChar's lookup.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    return QChar::toCaseFolded(unit);
}

} // namespace

bool containsIgnoringCase(QStringView text, QStringView part)
{
    const qsizetype n = part.size();
    if (n == 0)
        return true;
    if (n > text.size())
        return false;
    // Qt folds a surrogate pair as one character: such texts keep Qt's own search.
    const auto surrogate = [](QStringView s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return isSurrogate(c.unicode()); });
    };
    // The 64-unit limit matches the size of the want buffer below.
    if (n > 64 || surrogate(part) || surrogate(text))
        return text.contains(part, Qt::CaseInsensitive);
    char16_t want[64];
    for (qsizetype j = 0; j < n; ++j)
        want[j] = folded(part[j].unicode());
    const char16_t* t = text.utf16();
    // Here n is at most text.size(), so last is at least 0; for text "Caisse" and part "iss", last
    // is 3 and the match starts at i = 2.
    const qsizetype last = text.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (folded(t[i]) != want[0])
            continue;
        qsizetype j = 1;
        while (j < n && folded(t[i + j]) == want[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

QList<ServerRow> filter_list(const QList<ServerRow>& rows, const QString& key, const QString& text)
{
    if (text.isEmpty())
        return rows;
    QList<ServerRow> kept;
    qsizetype hint = 0;
    for (const ServerRow& row : rows) {
        const std::optional<QStringView> value = row.findText(key, hint);
        if (matchesSearch(value, text))
            kept.append(row);
    }
    return kept;
}

} // namespace shop
