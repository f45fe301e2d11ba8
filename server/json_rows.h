#pragma once

#include <QByteArray>
#include <QStringView>

class QSqlQuery;

namespace shop::server {

// Writes the rows of an executed query straight into one JSON array, in one pass: one object
// per row, the column names (as aliased in the SELECT) as keys, every value a JSON string.
// Integers become decimal text, SQL NULL becomes "". No intermediate document is built.
QByteArray writeRows(QSqlQuery& query);

// Appends `text` as a JSON string literal, quotes included.
void appendJsonString(QByteArray& out, QStringView text);

} // namespace shop::server
