/*
 * Describes the shop database's tables and checks an open database against them. tablesV1 lists
 * the first layout's tables with their key and columns, and namedRecordColumns lists the columns a
 * later step adds to two of them. expectedColumns merges both with the bookkeeping tables into one
 * map from table name to columns, built once. schemaProblem reads the stored version through
 * storedSchemaVersion, then compares each table present with that map, accepting a half-done later
 * step, and returns the first mismatch as an English sentence.
 */
#include "database/schema_tables.h"

#include <QHash>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace shop::server {

// Each entry gives the table's name, its key column, its other columns, then lists of column
// names; the key is not repeated among the columns, and expectedColumns puts it first.
QList<Table> tablesV1()
{
    return {
        {u"sale_lines"_s,
         u"idd"_s,
         {u"id"_s,        u"nomproduit"_s, u"prixg"_s, u"prixt"_s,  u"prixbene"_s, u"prixbene2"_s,
          u"prixg2"_s,    u"codebar"_s,    u"time"_s,  u"unm"_s,    u"user"_s,     u"taille"_s,
          u"numbon"_s,    u"verssement"_s, u"cridi"_s, u"retour"_s, u"qt"_s,       u"nom"_s,
          u"telephone"_s, u"timeid"_s,     u"date"_s,  u"mois"_s,   u"yearr"_s,    u"etat"_s},
         {{u"date"_s}, {u"mois"_s}, {u"yearr"_s}, {u"codebar"_s}, {u"numbon"_s}, {u"unm"_s}}},
        {u"stock_lots"_s,
         u"idd"_s,
         {u"id"_s, u"codebar"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"prixt2"_s,
          u"priixbini"_s, u"prixg2"_s, u"prixbini2"_s, u"qtac"_s, u"stock"_s, u"exp"_s, u"time"_s,
          u"mois"_s, u"anne"_s, u"nomfornuseur"_s, u"numfornuseur"_s, u"etat"_s},
         {{u"codebar"_s, u"etat"_s},
          {u"codebar"_s, u"id"_s},
          {u"time"_s},
          {u"mois"_s},
          {u"anne"_s}}},
        {u"credit_rows"_s,
         u"id"_s,
         {u"nom"_s, u"prenom"_s, u"card"_s, u"telephone"_s, u"nomproduit"_s, u"qt"_s, u"prixt"_s,
          u"prixg"_s, u"prixbene"_s, u"cridii"_s, u"numbon"_s, u"date"_s, u"mois"_s, u"year"_s,
          u"datecridi"_s},
         {}},
        {u"clients"_s,
         u"row_id"_s,
         {u"nom"_s, u"numtelephone"_s, u"NIF"_s, u"NIS"_s, u"RCN"_s, u"adrasse"_s},
         {}},
        {u"repairs"_s,
         u"id"_s,
         {u"nom"_s, u"phone"_s, u"telephone"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s,
          u"prixbene"_s, u"cridii"_s, u"date"_s, u"date_retour"_s, u"problem"_s, u"etat"_s,
          u"total"_s, u"numbon"_s},
         {}},
        {u"users"_s,
         u"id_user"_s,
         {u"nom"_s, u"prenom"_s, u"date"_s, u"card"_s, u"mot_de_pass"_s, u"role"_s},
         {{u"role"_s}}},
        {u"login_log"_s, u"row_id"_s, {u"nom"_s, u"prenom"_s, u"date"_s, u"card"_s}, {}},
        {u"client_purchases"_s,
         u"row_id"_s,
         {u"id"_s, u"nomproduit"_s, u"prixg"_s, u"prixt"_s, u"priixbini"_s, u"codebar"_s, u"time"_s,
          u"user"_s, u"phone"_s, u"date"_s},
         {}},
        {u"defect_returns"_s,
         u"row_id"_s,
         {u"nomproduit"_s, u"codebar"_s, u"prixg"_s, u"nomfornuseur"_s, u"date"_s},
         {}},
        {u"cloud_documents"_s,
         u"row_id"_s,
         {u"project"_s, u"collection"_s, u"doc_id"_s, u"fields"_s, u"create_time"_s,
          u"update_time"_s},
         {{u"project"_s, u"collection"_s}, {u"doc_id"_s}},
         true},
        {u"sms_messages"_s,
         u"row_id"_s,
         {u"sid"_s, u"account_sid"_s, u"sender"_s, u"recipient"_s, u"body"_s, u"date_created"_s},
         {}},
    };
}

// These are the columns the sixth schema step appends, per table. expectedColumns(true) leaves
// them out, so a database from before that step still matches its tables.
QList<std::pair<QString, QStringList>> namedRecordColumns()
{
    return {{u"sale_lines"_s, {u"rendu"_s, u"credit"_s}},
            {u"credit_rows"_s, {u"codebar"_s, u"taille"_s, u"prixi"_s, u"rendu"_s, u"etat"_s}}};
}

namespace {

// Every table the schema steps make, with all its columns (key first), as the last step
// leaves them; `before` as they stood before the sixth step added its columns.
const QHash<QString, QStringList>& expectedColumns(bool before = false)
{
    // The lambda runs only to build the two static hashes below, on first use; every later call
    // returns a reference to one of them.
    static const auto make = [](bool old) {
        QHash<QString, QStringList> out;
        for (const Table& t : tablesV1())
            out.insert(t.name, QStringList{t.key} + t.columns);
        // The bookkeeping tables inserted below get the same columns in both maps, so only
        // sale_lines and credit_rows differ between them.
        if (!old) {
            for (const auto& [table, added] : namedRecordColumns())
                out[table] += added;
        }
        out.insert(u"idempotency_keys"_s, {u"idem_key"_s, u"endpoint"_s, u"created"_s});
        out.insert(u"table_versions"_s, {u"name"_s, u"inserts"_s, u"changes"_s});
        out.insert(u"table_inserts"_s, {u"name"_s, u"inserts"_s});
        out.insert(u"database_identity"_s, {u"slot"_s, u"id"_s});
        out.insert(u"schema_version"_s, {u"version"_s});
        out.insert(u"row_changes"_s, {u"name"_s, u"change_no"_s, u"old_key"_s, u"new_key"_s});
        out.insert(u"bulk_statements"_s, {u"name"_s});
        out.insert(u"bon_claims"_s, {u"numbon"_s, u"caisse"_s, u"claimed"_s});
        return out;
    };
    static const QHash<QString, QStringList> all = make(false), earlier = make(true);
    return before ? earlier : all;
}

// Returns the column names in the driver's order; a table the database lacks gives an empty record
// and so an empty list.
QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    const QSqlRecord record = db.record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

} // namespace

int storedSchemaVersion(const QSqlDatabase& db)
{
    if (!db.tables().contains(u"schema_version"_s))
        return 0;
    QSqlQuery q(db);
    // MAX over an empty table yields NULL, which toInt turns into 0, as a failed query also gives
    // 0. So 0 stands both for no table and for no rows.
    return q.exec(u"SELECT MAX(`version`) FROM `schema_version`"_s) && q.next() ? q.value(0).toInt()
                                                                                : 0;
}

std::optional<QString> schemaProblem(const QSqlDatabase& db)
{
    // The connection keeps its last error until another replaces it (a rollback that SQLite
    // had already done after a full disk, say): only an error the listing itself left counts.
    const QSqlError before = db.lastError();
    const QStringList tables = db.tables(QSql::Tables);
    if (db.lastError().isValid() && db.lastError() != before)
        return u"cannot read the database's tables: "_s + db.lastError().text();
    const QHash<QString, QStringList>& expected = expectedColumns();
    // The version first: a newer program's tables may well differ from ours.
    int version = 0;
    // The columns are compared before any sorting, so they must match in name and order. A
    // schema_version of another shape is not read, and version stays 0, which lets the partly rule
    // below apply.
    if (tables.contains(u"schema_version"_s) &&
        columnsOf(db, u"schema_version"_s) == expected.value(u"schema_version"_s)) {
        version = storedSchemaVersion(db);
        if (version > kSchemaVersion)
            return u"the database has schema version %1, newer than this program's %2; use a "
                   "newer shop-server"_s.arg(version)
                       .arg(kSchemaVersion);
    }
    // Tables absent from the database are skipped, and tables the map does not know are never
    // looked at. QHash order is unspecified, so which mismatch is reported first is not fixed.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!tables.contains(it.key()))
            continue;
        QStringList found = columnsOf(db, it.key());
        QStringList wanted = it.value();
        QStringList earlier = expectedColumns(true).value(it.key());
        // Sorting all three lists makes the comparisons ignore column order.
        found.sort();
        wanted.sort();
        earlier.sort();
        // A database of an earlier version gets the later columns when it is brought up to
        // date; one the sixth step stopped half way through has some of them.
        const bool partly = version < kNamedRecordsVersion &&
                            std::all_of(earlier.cbegin(), earlier.cend(),
                                        [&](const QString& c) { return found.contains(c); }) &&
                            std::all_of(found.cbegin(), found.cend(),
                                        [&](const QString& c) { return wanted.contains(c); });
        // For example, credit_rows below kNamedRecordsVersion holding its earlier columns plus
        // only codebar and taille passes as partly, while any column outside wanted fails both
        // tests. For tables the step leaves alone, earlier equals wanted, so only an exact match
        // passes. The message lists the columns unsorted.
        if (found != wanted && !partly)
            return u"the table %1 has the columns (%2) where this program reads and writes (%3)"_s
                .arg(it.key(), columnsOf(db, it.key()).join(u", "_s), it.value().join(u", "_s));
    }
    // No problem was found; an older version or a missing table is not reported by this check.
    return std::nullopt;
}

} // namespace shop::server
