/*
 * Builds each prefix with left(length) for lengths 1 to size, reserving the count up front.
 */
#include "records/casesearch.h"

namespace shop {

QStringList caseSearch(const QString& name)
{
    QStringList prefixes;
    prefixes.reserve(name.size());
    for (qsizetype length = 1; length <= name.size(); ++length)
        prefixes.append(name.left(length));
    return prefixes;
}

} // namespace shop
