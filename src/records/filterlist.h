#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

namespace shop {

// The list searches of the home's today's sales and of the sales history: the rows, in their
// order, whose text under `key` contains `text`, ignoring case. An empty text keeps every
// row; a row without text under the key never matches a text.
QList<ServerRow> filter_list(const QList<ServerRow>& rows, const QString& key, const QString& text);

} // namespace shop
