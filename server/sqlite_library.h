#pragma once

#include <QString>

class QSqlDriver;

namespace shop::server {

// The SQLite library's version text as one copy of the library answers it (sqlite3_libversion).
using SqliteVersionText = const char* (*)();

// Whole lists are read straight from the sqlite3* handle Qt's SQLite driver opened, with the
// SQLite this program links. That is sound only when both are one and the same library: a
// handle of one copy used by another corrupts memory. Empty when they are; otherwise why not,
// for the operator. Each copy answers its version text from its own memory, so one library
// gives the very same address twice.
QString sqliteLibraryMismatch(SqliteVersionText linked, SqliteVersionText drivers);

// The same for the library the driver runs on: the copy its plugin calls into.
QString sqliteLibraryMismatch(const QSqlDriver& driver);

} // namespace shop::server
