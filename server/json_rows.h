#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

class QSqlQuery;

namespace shop::server {

// Writes the rows of an executed query straight into one JSON array, in one pass: one object
// per row, the column names (as aliased in the SELECT) as keys, every value a JSON string.
// Integers become decimal text, SQL NULL becomes "". No intermediate document is built.
QByteArray writeRows(QSqlQuery& query);

// A column computed from the other values of a row, written after them.
struct ComputedColumn {
    QString name;
    std::function<QString(const QSqlQuery&)> value;
};

// Appends the rows of an executed query to `out` as JSON objects, as writeRows() does, without
// the brackets and each after a comma unless `first`. Returns the number of rows and the
// integer value of the first column of the last row.
std::pair<qint64, qint64> appendRows(QSqlQuery& query, QByteArray& out, bool first,
                                     const ComputedColumn* computed = nullptr);

// Appends `text` as a JSON string literal, quotes included.
void appendJsonString(QByteArray& out, QStringView text);

} // namespace shop::server
