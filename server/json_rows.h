#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

#include <functional>
#include <utility>

class QSqlQuery;

namespace shop::server {

class Database;

// Room to reserve for a whole-list answer before writing it. Whole lists run to hundreds of
// megabytes: reserving room at once puts the answer in its own mapping, which grows in place,
// instead of in the heap among the rows' small buffers; what is never written costs nothing.
constexpr qsizetype kWholeListReserve = qsizetype(64) << 20;

// Writes the rows of an executed query straight into one JSON array, in one pass: one object
// per row, the column names (as aliased in the SELECT) as keys, every value a JSON string.
// Integers become decimal text, SQL NULL becomes "". No intermediate document is built.
QByteArray writeRows(QSqlQuery& query);

// A column computed from two other columns of a row, written after the row's own.
struct ComputedColumn {
    QString name;
    int first;
    int second;
    // The value as a JSON string literal, quotes included, from the UTF-8 texts of the two
    // columns. The bytes it points to need only last until the next call.
    std::function<QByteArrayView(QByteArrayView first, QByteArrayView second)> json;
};

// Runs a SELECT and appends its rows to `out` as JSON objects, as writeRows() does, without the
// brackets and each after a comma unless `first`. Returns the number of rows and the integer
// value of the first column of the last row. On SQLite the rows are read straight from the
// statement as UTF-8, with no value objects on the way: whole lists are hundreds of thousands
// of rows.
std::pair<qint64, qint64> appendSelect(const Database& db, const QString& sql,
                                       const QVariantList& values, QByteArray& out, bool first,
                                       const ComputedColumn* computed = nullptr);

// Same, for a SELECT of the rows whose key (first column) is above its last `?`, in key order:
// `after`, bound after `values`. Qt's MySQL driver holds a whole result in memory, so there the
// rows are read in pages and only the answer grows with the table.
std::pair<qint64, qint64> appendRowsAfter(const Database& db, const QString& sql, qint64 after,
                                          QByteArray& out, bool first,
                                          const ComputedColumn* computed = nullptr,
                                          const QVariantList& values = {});

// Same, for the rows of `keys` (ascending): `sql` selects by its key column `IN (%1)` and in key
// order, `values` bound before the keys. The keys go a few hundred to a statement, so that a
// change of thousands of rows is read in a few statements rather than one per row.
std::pair<qint64, qint64> appendRowsOfKeys(const Database& db, const QString& sql,
                                           const QVariantList& values, const QList<qint64>& keys,
                                           QByteArray& out, bool first,
                                           const ComputedColumn* computed = nullptr);

// Appends `text` as a JSON string literal, quotes included.
void appendJsonString(QByteArray& out, QStringView text);

} // namespace shop::server
