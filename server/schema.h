#pragma once

#include <QString>

namespace shop::server {

class Database;

// The schema version this program writes. A database carrying a higher number was made by a
// newer program and is refused rather than risk writing rows it does not understand.
int schemaVersion();

// Brings the database up to schemaVersion() one numbered step at a time, recording the
// version in `schema_version`. Throws StartupError for a newer database.
void migrate(Database& db);

} // namespace shop::server
