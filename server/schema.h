#pragma once

#include <QString>

namespace shop::server {

class Database;

// The schema version this program writes (kSchemaVersion, see schema_tables.h).
int schemaVersion();

// Brings the database up to schemaVersion() one numbered step at a time, recording the
// version in `schema_version`. Throws StartupError for a newer database or one whose tables
// have other columns (schemaProblem()).
void migrate(Database& db);

// The changes of a table its change log keeps at least (`row_changes`): a kept answer older
// than that is rebuilt. Deep enough for a restock of a product's tens of thousands of lines
// (a few MiB of log), so that every till's list is brought up to date rather than rebuilt.
constexpr int kChangeLogDepth = 65536;

} // namespace shop::server
