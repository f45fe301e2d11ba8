/*
 * Builds and runs the SQL the handlers share: an INSERT of given columns, an UPDATE of only the
 * posted fields, and a SELECT answered as JSON. Table and column names go into the statement text
 * in backquotes; every value is bound through `?` marks, in mark order.
 */
#include "row_sql.h"

#include "database.h"
#include "form.h"
#include "json_rows.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace shop::server {

qint64 insertRow(const Database& db, const QString& table, const Columns& values)
{
    QStringList names;
    QStringList marks;
    QVariantList bound;
    // Names, marks and values grow in step, so {{nom, A}, {etat, Nom}} gives "(`nom`, `etat`)
    // VALUES (?, ?)" bound to A, Nom.
    for (const auto& [column, value] : values) {
        names << u'`' + column + u'`';
        marks << u"?"_s;
        bound << value;
    }
    const QSqlQuery q = db.exec(u"INSERT INTO `"_s + table + u"` ("_s + names.join(u", "_s) +
                                    u") VALUES ("_s + marks.join(u", "_s) + u')',
                                bound);
    return db.lastInsertId(q);
}

void updatePosted(const Database& db, const QString& table, const Form& form,
                  const QList<QPair<QString, QString>>& keyToColumn, const QString& where,
                  const QVariantList& whereValues)
{
    QStringList sets;
    QVariantList bound;
    for (const auto& [key, column] : keyToColumn) {
        if (const auto value = form.get(key)) {
            sets << u'`' + column + u"` = ?"_s;
            bound << *value;
        }
    }
    // With no posted key there is nothing to set, and an UPDATE with an empty SET is not valid
    // SQL, so nothing runs.
    if (sets.isEmpty())
        return;
    // The SET values come before `whereValues`, matching the order of the `?` marks in the
    // statement.
    db.exec(u"UPDATE `"_s + table + u"` SET "_s + sets.join(u", "_s) + u" WHERE "_s + where,
            bound + whereValues);
}

QByteArray readRows(const Database& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = db.select(sql, values);
    return writeRows(q);
}

} // namespace shop::server
