#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::server {

// An import hands a running shop-server a whole database through two files beside its own:
// the new database under a fixed name (never a path from a request), and the server's answer.
QString incomingFileOf(const QString& database);
QString importResultOf(const QString& database);
// The name whose DatabaseLock an import holds from its first check to its answer: one import
// of a database at a time, and no start of a server clears what an import left for it.
QString importLockNameOf(const QString& database);

struct ImportResult {
    bool ok = false;
    QString text; // the backup's path when ok, the reason otherwise
    // Not taken because the server was stopping (SIGTERM with the import's SIGHUP).
    bool stopping = false;
};
// Written whole or not at all, readable by its owner only.
bool writeImportResult(const QString& database, const ImportResult& result);
std::optional<ImportResult> readImportResult(const QString& database);

struct Placed {
    QString backup; // where the replaced database is kept; empty when there was none
    QString error;  // empty when placed
};
// Whether `path` itself is a regular file (a symbolic link is not, wherever it leads).
bool isRegularFile(const QString& path);

// Puts the complete database `incoming` (in the same folder) in the place of `database`,
// which nothing may have open, with no moment without a database at that name. The replaced
// database first takes in its log (commits a stopped server left there are kept), then is
// kept beside it as "<name>.backup-yyyyMMdd-HHmmss" (a second name of the same file, or a
// copy), readable by its owner only; then `incoming` takes the name in one rename, and the
// folder is synced after each step. Only regular files are taken: a symbolic link at
// `incoming` or `database` is refused, never followed. On failure `database` is as it was and
// `incoming` is left where it is. An end of the process at any step leaves the old database
// or the new one at `database`; recoverSwap() tidies what it leaves beside it.
Placed placeDatabase(const QString& incoming, const QString& database, const QDateTime& now);

// Finishes or undoes a swap of placeDatabase() (or of an older program) cut short, from what
// lies on the disk: a backup that is still a second name of the live file is removed (the
// live database never changed), and a missing live database takes back the newest backup
// rather than an empty one being made. Run while no server holds `database`. What was done,
// one sentence each (English, for the console).
QStringList recoverSwap(const QString& database);

// Makes the names of `folder` (a rename, a new file) lasting on the disk. The error, or nothing.
QString syncFolder(const QString& folder);

// Removes what an interrupted copy or import left beside `database` (its ".part-XXXXXX" copies
// with their journals, an incoming file no server took); returns the names removed. While an
// import is under way (it holds importLockNameOf()'s lock) its incoming file and its answer
// are its own, and stay.
QStringList removeLeftovers(const QString& database);

} // namespace shop::server
