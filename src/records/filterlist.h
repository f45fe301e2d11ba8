#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

#include <optional>

namespace shop {

// Whether `text` holds `part`, ignoring case: what QStringView::contains(part,
// Qt::CaseInsensitive) answers, found without its per-character overhead (a keystroke searches
// the texts of a whole year of sale lines).
bool containsIgnoringCase(QStringView text, QStringView part);

// The list searches of the home's today's sales and of the sales history: the rows, in their
// order, whose text under `key` contains `text`, ignoring case. An empty text keeps every
// row; a row without text under the key never matches a text.
// The match of those searches for one row's value: it holds the text, ignoring case; a row with
// no text under the key (null) never matches.
inline bool matchesSearch(std::optional<QStringView> value, const QString& text)
{
    return value && containsIgnoringCase(*value, text);
}

QList<ServerRow> filter_list(const QList<ServerRow>& rows, const QString& key, const QString& text);

} // namespace shop
