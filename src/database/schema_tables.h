#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::server {

// The schema version this program writes. A database carrying a higher number was made by a
// newer program and is refused rather than risk writing rows it does not understand.
constexpr int kSchemaVersion = 10;

// A table: its integer key (autoincrement), its text columns and its indexes. Every value the
// program supplies is TEXT and NOT NULL, so it is stored and served verbatim and never as null.
struct Table {
    QString name;
    QString key;
    QStringList columns;
    QList<QStringList> indexes;
    bool longText = false; // columns may hold more than 64 KiB (cloud documents)
};

// The tables of the first schema step.
QList<Table> tablesV1();

// The columns the sixth step adds to tables of the first (text, "" on the rows made before),
// so that money records name each other instead of being matched by their values:
// - sale_lines `rendu`: on a return line, the `idd` of the sold line it gives back;
// - sale_lines `credit`: on a credit payment line or a settled line, the credit row's `id`;
// - credit_rows `codebar`, `taille`: with `numbon`, the stored line the row credits (a bon
//   holds one line of a barcode and size);
// - credit_rows `prixi`, `rendu`, `etat`: a row closed by the return of its line keeps its
//   first price in `prixi`, owes nothing (`prixt` becomes what was paid), records what the
//   return gave back in `rendu`, and reads "rendu" in `etat`.
inline constexpr int kNamedRecordsVersion = 5;
QList<std::pair<QString, QStringList>> namedRecordColumns();

// Why the database open on `db` cannot be used by this program (a newer schema version, or a
// table of ours whose columns are not the ones this program reads and writes), or nothing.
// Tables not made yet are no fault: the server makes them. Used by shop-server at every start
// and by the archive's import before a file takes the database's place.
std::optional<QString> schemaProblem(const QSqlDatabase& db);

// The schema version `db` records, 0 when none (checked by schemaProblem() first).
int storedSchemaVersion(const QSqlDatabase& db);

} // namespace shop::server
