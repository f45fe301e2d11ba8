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
// than that is rebuilt.
constexpr int kChangeLogDepth = 4096;

} // namespace shop::server
