#include "filterlist.h"

namespace shop {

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
