/*
 * Runs one statement made of a head and a WHERE clause on a table. Other dialects run it directly.
 * On SQLite it first counts the matching rows and writes into row_changes what a per-row log would
 * leave, only the newest kChangeLogDepth rows, numbered after the table's change counter. It then
 * runs the statement with a bulk_statements row present, checks that it touched exactly the rows
 * counted, and adds that count to table_versions. Finally it trims the log to its depth.
 */
#include "bulk_statement.h"

#include "database.h"
#include "http_error.h"
#include "schema.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {

void runBulkStatement(const Database& db, const QString& table, const QString& key,
                      const QString& head, const QVariantList& headValues, const QString& where,
                      const QVariantList& whereValues)
{
    const QString statement = head + u" WHERE "_s + where;
    if (db.dialect() != Dialect::Sqlite) {
        db.exec(statement, headValues + whereValues);
        return;
    }
    const QString from = u" FROM `"_s + table + u"` WHERE "_s + where;
    QSqlQuery counted = db.exec(u"SELECT COUNT(*)"_s + from, whereValues);
    const qint64 rows = counted.next() ? counted.value(0).toLongLong() : 0;
    // Ends the count's read before the writes that follow.
    counted.finish();
    if (rows == 0)
        return;
    // The log the row triggers would leave: the newest kChangeLogDepth of its rows, numbered in
    // key order after the table's change counter. The write holds the database's only write
    // lock, so these are the rows the statement touches.
    db.exec(u"INSERT INTO `row_changes` (`name`, `change_no`, `old_key`, `new_key`) SELECT ?, "
            "(SELECT `changes` FROM `table_versions` WHERE `name` = ?) + `n`, `k`, `k` FROM "
            "(SELECT `%1` AS `k`, ROW_NUMBER() OVER (ORDER BY `%1`) AS `n`"_s.arg(key) +
                from + u") AS `touched` WHERE `n` > ?"_s,
            QVariantList{table, table} + whereValues + QVariantList{rows - kChangeLogDepth});
    db.exec(u"INSERT INTO `bulk_statements` (`name`) VALUES (?)"_s, {table});
    QSqlQuery run = db.exec(statement, headValues + whereValues);
    const qint64 touched = run.numRowsAffected();
    run.finish();
    // Any mismatch between the rows counted and the rows touched throws, so the change counter and
    // the log never record a count the statement did not make.
    if (touched != rows)
        throw HttpError::database(
            u"%1 rows of %2 were counted for a statement that touched %3"_s.arg(rows)
                .arg(table)
                .arg(touched));
    db.exec(u"DELETE FROM `bulk_statements` WHERE `name` = ?"_s, {table});
    db.exec(u"UPDATE `table_versions` SET `changes` = `changes` + ? WHERE `name` = ?"_s,
            {touched, table});
    // Keeps only the newest kChangeLogDepth changes: with a depth of 1000 and 5000 rows touched,
    // rows n 4001 to 5000 were logged as changes + 4001 to changes + 5000, and everything at or
    // below the new counter minus 1000 goes.
    db.exec(u"DELETE FROM `row_changes` WHERE `name` = ? AND `change_no` <= (SELECT `changes` "
            "FROM `table_versions` WHERE `name` = ?) - ?"_s,
            {table, table, kChangeLogDepth});
}

} // namespace shop::server
