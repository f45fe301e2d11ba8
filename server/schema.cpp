#include "schema.h"

#include "database.h"
#include "database/schema_tables.h"
#include "http_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

QString quoted(const QString& name)
{
    return u'`' + name + u'`';
}

QString indexName(const Table& t, const QStringList& cols)
{
    return t.name + u"_by_"_s + cols.join(u'_');
}

// MySQL compares text case- and accent-blind and ignores trailing spaces unless told
// otherwise; the program's texts (" 0", barcodes, bon numbers) must match byte for byte.
QString mysqlCollation(const Database& db)
{
    QSqlQuery q = db.exec(u"SELECT COLLATION_NAME FROM information_schema.COLLATIONS "
                          "WHERE COLLATION_NAME IN (?, ?)"_s,
                          {u"utf8mb4_nopad_bin"_s, u"utf8mb4_0900_bin"_s});
    QString best = u"utf8mb4_bin"_s;
    while (q.next()) {
        const QString c = q.value(0).toString();
        if (c == u"utf8mb4_nopad_bin"_s || best == u"utf8mb4_bin"_s)
            best = c;
    }
    return best;
}

QStringList createStatements(const Database& db, const QList<Table>& tables)
{
    QStringList out;
    if (db.dialect() == Dialect::Sqlite) {
        for (const Table& t : tables) {
            QStringList cols{quoted(t.key) + u" INTEGER PRIMARY KEY AUTOINCREMENT"_s};
            for (const QString& c : t.columns)
                cols << quoted(c) + u" TEXT NOT NULL"_s;
            out << u"CREATE TABLE IF NOT EXISTS "_s + quoted(t.name) + u" ("_s +
                       cols.join(u", "_s) + u')';
            for (const QStringList& idx : t.indexes) {
                QStringList parts;
                for (const QString& c : idx)
                    parts << quoted(c);
                out << u"CREATE INDEX IF NOT EXISTS "_s + quoted(indexName(t, idx)) + u" ON "_s +
                           quoted(t.name) + u" ("_s + parts.join(u", "_s) + u')';
            }
        }
        return out;
    }
    const QString collation = mysqlCollation(db);
    for (const Table& t : tables) {
        const QString type = t.longText ? u" LONGTEXT NOT NULL"_s : u" TEXT NOT NULL"_s;
        QStringList cols{quoted(t.key) + u" BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY"_s};
        for (const QString& c : t.columns)
            cols << quoted(c) + type;
        for (const QStringList& idx : t.indexes) {
            QStringList parts;
            for (const QString& c : idx)
                parts << quoted(c) + u"(64)"_s; // TEXT columns are indexed on a prefix
            cols << u"INDEX "_s + quoted(indexName(t, idx)) + u" ("_s + parts.join(u", "_s) + u')';
        }
        out << u"CREATE TABLE IF NOT EXISTS "_s + quoted(t.name) + u" ("_s + cols.join(u", "_s) +
                   u") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE="_s + collation;
    }
    return out;
}

// The keys of writes already stored (see idempotency.h), one per write, unique.
QStringList idempotencyKeys(const Database& db)
{
    if (db.dialect() == Dialect::Sqlite)
        return {u"CREATE TABLE IF NOT EXISTS `idempotency_keys` (`idem_key` TEXT NOT NULL "
                "PRIMARY KEY, `endpoint` TEXT NOT NULL, `created` TEXT NOT NULL)"_s};
    return {u"CREATE TABLE IF NOT EXISTS `idempotency_keys` (`idem_key` VARCHAR(255) NOT NULL "
            "PRIMARY KEY, `endpoint` VARCHAR(255) NOT NULL, `created` VARCHAR(32) NOT NULL) "
            "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE="_s +
            mysqlCollation(db)};
}

// Table versions, kept by the database itself: every table has an insert counter and a change
// counter (updates and deletes), moved by triggers in the same transaction as the rows, so any
// writer (a second server, a hand-typed statement) moves them. A read names the counters of the
// tables it reads in its ETag. `database_identity` holds a random id made with the schema, so a
// recreated database never matches a tag handed out by an older one.
QStringList versionStatements(const Database& db)
{
    const bool sqlite = db.dialect() == Dialect::Sqlite;
    const QString ignore = sqlite ? u"INSERT OR IGNORE"_s : u"INSERT IGNORE"_s;
    QStringList out{
        u"CREATE TABLE IF NOT EXISTS `table_versions` (`name` VARCHAR(64) NOT NULL PRIMARY KEY, "
        "`inserts` BIGINT NOT NULL, `changes` BIGINT NOT NULL)"_s,
        u"CREATE TABLE IF NOT EXISTS `database_identity` (`slot` INTEGER NOT NULL PRIMARY KEY, "
        "`id` VARCHAR(64) NOT NULL)"_s,
        ignore + u" INTO `database_identity` (`slot`, `id`) VALUES (1, '"_s +
            QUuid::createUuid().toString(QUuid::Id128) + u"')"_s,
    };
    const auto body = [&](const QString& table, const char* counter) {
        const QString set =
            u"UPDATE `table_versions` SET `%1` = `%1` + 1 WHERE `name` = '%2'"_s.arg(
                QLatin1StringView(counter), table);
        return sqlite ? u"BEGIN "_s + set + u"; END"_s : set;
    };
    for (const Table& t : tablesV1()) {
        out << ignore + u" INTO `table_versions` (`name`, `inserts`, `changes`) VALUES ('"_s +
                   t.name + u"', 0, 0)"_s;
        const QList<QPair<QString, const char*>> events{
            {u"INSERT"_s, "inserts"}, {u"UPDATE"_s, "changes"}, {u"DELETE"_s, "changes"}};
        for (const auto& [event, counter] : events) {
            const QString trigger = quoted(t.name + u"_counts_"_s + event.toLower());
            out << u"DROP TRIGGER IF EXISTS "_s + trigger;
            out << u"CREATE TRIGGER "_s + trigger + u" AFTER "_s + event + u" ON "_s +
                       quoted(t.name) + u" FOR EACH ROW "_s + body(t.name, counter);
        }
    }
    return out;
}

// The keys of the rows each update and delete touched, numbered by the table's change counter,
// so that a kept answer can bring just those rows up to date instead of being rebuilt. Written
// by the same triggers that move the counters, so any writer fills it; only the last
// kChangeLogDepth changes of a table are kept (an answer older than that is rebuilt). An
// update logs the key before and after, should a writer change a row's key.
QStringList changeLogStatements(const Database& db, bool trimInTrigger,
                                const QString& unlessBulk = {})
{
    QStringList out{u"CREATE TABLE IF NOT EXISTS `row_changes` (`name` VARCHAR(64) NOT NULL, "
                    "`change_no` BIGINT NOT NULL, `old_key` BIGINT NOT NULL, "
                    "`new_key` BIGINT NOT NULL, PRIMARY KEY (`name`, `change_no`))"_s};
    for (const Table& t : tablesV1()) {
        const QString counter =
            u"(SELECT `changes` FROM `table_versions` WHERE `name` = '"_s + t.name + u"')"_s;
        for (const auto& [event, before, after] : {std::tuple{u"UPDATE"_s, u"OLD."_s, u"NEW."_s},
                                                   std::tuple{u"DELETE"_s, u"OLD."_s, u"OLD."_s}}) {
            const QString trigger = quoted(t.name + u"_counts_"_s + event.toLower());
            const QString trim = u" DELETE FROM `row_changes` WHERE `name` = '"_s + t.name +
                                 u"' AND `change_no` <= "_s + counter + u" - "_s +
                                 QString::number(kChangeLogDepth) + u";"_s;
            const QString body =
                u"BEGIN UPDATE `table_versions` SET `changes` = `changes` + 1 WHERE `name` = '"_s +
                t.name +
                u"'; INSERT INTO `row_changes` (`name`, `change_no`, `old_key`, "
                "`new_key`) VALUES ('"_s +
                t.name + u"', "_s + counter + u", "_s + before + quoted(t.key) + u", "_s + after +
                quoted(t.key) + u");"_s + (trimInTrigger ? trim : QString()) + u" END"_s;
            out << u"DROP TRIGGER IF EXISTS "_s + trigger;
            out << u"CREATE TRIGGER "_s + trigger + u" AFTER "_s + event + u" ON "_s +
                       quoted(t.name) + u" FOR EACH ROW "_s +
                       (unlessBulk.isEmpty() ? QString() : unlessBulk.arg(t.name) + u' ') + body;
        }
    }
    return out;
}

// MySQL: trimming the log inside the row trigger costs a scan past the entries already deleted
// but not yet purged, for every row: a bulk write of 20,000 rows took seconds and held every
// sale behind it. The server trims after the commit instead (Database::changesCommitted()).
// SQLite trims in the trigger at no such cost, and keeps its triggers.
QStringList changeLogTrimmedApart(const Database& db)
{
    if (db.dialect() != Dialect::MySql)
        return {};
    return changeLogStatements(db, false);
}

// The sixth step: the columns that let money records name each other, "" on the rows made
// before (which keep being read by their values). Only the columns still missing are added,
// so that a step stopped half way runs again.
QStringList namedRecordStatements(const Database& db)
{
    QStringList out;
    for (const auto& [table, columns] : namedRecordColumns()) {
        const QSqlRecord record = db.connection().record(table);
        for (const QString& column : columns) {
            if (record.indexOf(column) >= 0)
                continue;
            out << u"ALTER TABLE "_s + quoted(table) + u" ADD COLUMN "_s + quoted(column) +
                       u" TEXT NOT NULL DEFAULT ''"_s;
        }
    }
    return out;
}

// The seventh step: each table's insert counter in a row of its own, apart from its change
// counter. A bulk update or delete holds its table's change counter until it commits (its
// triggers move it row by row); a sale only adds a row, and with both counters in one row it
// waited behind the whole bulk write on MySQL. The counters are carried over as they stand, and
// `table_versions`.`inserts` is no longer moved.
QStringList insertCountersApart(const Database& db)
{
    const bool sqlite = db.dialect() == Dialect::Sqlite;
    QStringList out{
        u"CREATE TABLE IF NOT EXISTS `table_inserts` (`name` VARCHAR(64) NOT NULL PRIMARY KEY, "
        "`inserts` BIGINT NOT NULL)"_s,
        (sqlite ? u"INSERT OR IGNORE"_s : u"INSERT IGNORE"_s) +
            u" INTO `table_inserts` (`name`, `inserts`) SELECT `name`, `inserts` FROM "
            "`table_versions`"_s,
    };
    for (const Table& t : tablesV1()) {
        const QString trigger = quoted(t.name + u"_counts_insert"_s);
        const QString set =
            u"UPDATE `table_inserts` SET `inserts` = `inserts` + 1 WHERE `name` = '%1'"_s.arg(
                t.name);
        out << u"DROP TRIGGER IF EXISTS "_s + trigger;
        out << u"CREATE TRIGGER "_s + trigger + u" AFTER INSERT ON "_s + quoted(t.name) +
                   u" FOR EACH ROW "_s + (sqlite ? u"BEGIN "_s + set + u"; END"_s : set);
    }
    return out;
}

// The eighth step, SQLite only: a statement that may touch every line of a product (see
// runBulkStatement()) names its table in `bulk_statements` while it runs, and the row triggers
// stand aside for it; the server then moves the change counter and logs the keys once for the
// whole statement. Row by row, the log upkeep was a third of a 20,000-line delete, during which
// no sale can be written. The name is removed before the commit, so no other writer ever finds
// it: a second server or a hand-typed statement still moves the counters row by row. MySQL
// keeps its triggers (its writers do not wait for each other's bulk writes).
QStringList bulkStatementsApart(const Database& db)
{
    if (db.dialect() != Dialect::Sqlite)
        return {};
    QStringList out{u"CREATE TABLE IF NOT EXISTS `bulk_statements` (`name` VARCHAR(64) NOT "
                    "NULL PRIMARY KEY)"_s};
    out << changeLogStatements(
        db, true, u"WHEN NOT EXISTS (SELECT 1 FROM `bulk_statements` WHERE `name` = '%1')"_s);
    return out;
}

// The tenth step: which till holds each bon number (see bon_handlers.cpp), one row per bon.
QStringList bonClaims(const Database& db)
{
    if (db.dialect() == Dialect::Sqlite)
        return {u"CREATE TABLE IF NOT EXISTS `bon_claims` (`numbon` TEXT NOT NULL PRIMARY KEY, "
                "`caisse` TEXT NOT NULL, `claimed` TEXT NOT NULL)"_s};
    return {u"CREATE TABLE IF NOT EXISTS `bon_claims` (`numbon` VARCHAR(64) NOT NULL PRIMARY "
            "KEY, `caisse` VARCHAR(64) NOT NULL, `claimed` VARCHAR(32) NOT NULL) "
            "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE="_s +
            mysqlCollation(db)};
}

// Numbered steps; each is safe to run again if a previous attempt stopped half way (MySQL
// cannot roll DDL back).
const QList<std::function<QStringList(const Database&)>>& steps()
{
    static const QList<std::function<QStringList(const Database&)>> all{
        [](const Database& db) { return createStatements(db, tablesV1()); },
        idempotencyKeys,
        versionStatements,
        [](const Database& db) { return changeLogStatements(db, true); },
        changeLogTrimmedApart,
        namedRecordStatements,
        insertCountersApart,
        bulkStatementsApart,
        // The ninth: SQLite's triggers trim the change log to its new depth (kChangeLogDepth).
        bulkStatementsApart,
        // The tenth: a bon held by one till.
        bonClaims,
    };
    return all;
}

// Schema statements are constant texts of this program with nothing to bind; they run unprepared
// because MySQL cannot prepare some of them (CREATE TRIGGER).
void runStatement(const Database& db, const QString& sql)
{
    QSqlQuery q(db.connection());
    if (!q.exec(sql))
        throw HttpError::database(q.lastError().text());
}

int storedVersion(const Database& db)
{
    db.exec(u"CREATE TABLE IF NOT EXISTS `schema_version` (`version` INTEGER NOT NULL)"_s);
    QSqlQuery q = db.exec(u"SELECT MAX(`version`) FROM `schema_version`"_s);
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

int schemaVersion()
{
    Q_ASSERT(steps().size() == kSchemaVersion);
    return kSchemaVersion;
}

void migrate(Database& db)
{
    // A newer program's database, or one whose tables have other columns, is refused before
    // anything is written to it.
    if (const auto problem = schemaProblem(db.connection()))
        throw StartupError(*problem);
    try {
        const int current = storedVersion(db);
        if (current > schemaVersion())
            throw StartupError(u"the database has schema version %1, newer than this program's "
                               "%2; use a newer shop-server"_s.arg(current)
                                   .arg(schemaVersion()));
        for (int version = current + 1; version <= schemaVersion(); ++version) {
            Transaction tx(db);
            for (const QString& sql : steps()[version - 1](db))
                runStatement(db, sql);
            db.exec(u"DELETE FROM `schema_version`"_s);
            db.exec(u"INSERT INTO `schema_version` (`version`) VALUES (?)"_s, {version});
            tx.commit();
        }
    } catch (const HttpError& e) {
        throw StartupError(u"cannot prepare the database: "_s + e.message());
    }
}

} // namespace shop::server
