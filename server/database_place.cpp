/*
 * Puts an uploaded database file in place of the current one and keeps the outcome for later.
 * placeDatabase folds the current file's write-ahead log into it, renames it to a timestamped
 * backup, then renames the incoming file onto the database path. If that last rename fails, it
 * moves the backup back. The import's result is written atomically as a status line followed by a
 * text line, and readImportResult reads that same layout back. removeLeftovers deletes partial and
 * incoming copies, along with their journal files.
 */
#include "database_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString renameFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return u"cannot rename %1 to %2: %3"_s.arg(from, to,
                                                   QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Folds the log of the database at `path` into it and leaves it in rollback mode, one file
// with nothing beside it. Needs no other connection on it.
QString foldIntoOneFile(const QString& path)
{
    // A unique connection name keeps this short-lived connection from clashing with any other Qt
    // SQL connection.
    const QString name = u"shop-place-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(u"PRAGMA journal_mode=DELETE"_s))
                error = q.lastError().text();
            else if (!q.next() || q.value(0).toString() != u"delete"_s)
                error = u"another program holds it open"_s;
            // The query has to be released and the connection closed inside this scope, before
            // removeDatabase further down.
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // A -wal file that is not empty still holds pages the file does not have.
    if (error.isEmpty() && QFileInfo(path + u"-wal"_s).size() > 0)
        error = u"its log could not be folded in"_s;
    return error.isEmpty() ? QString() : u"%1: %2"_s.arg(path, error);
}

} // namespace

QString incomingFileOf(const QString& database)
{
    return database + u".incoming"_s;
}

QString importResultOf(const QString& database)
{
    return database + u".import-result"_s;
}

bool writeImportResult(const QString& database, const ImportResult& result)
{
    QSaveFile file(importResultOf(database));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kOwnerOnly);
    // Gives, for example, "ok\n<text>\n". A text that contains a line break comes back from
    // readImportResult only up to that break.
    file.write((result.ok ? "ok\n" : "error\n") + result.text.toUtf8() + '\n');
    return file.commit();
}

std::optional<ImportResult> readImportResult(const QString& database)
{
    QFile file(importResultOf(database));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // "ok\nmsg\n" splits into "ok", "msg" and "". A file holding only "ok" with no line break
    // gives one element and is rejected.
    if (lines.size() < 2 || (lines[0] != "ok" && lines[0] != "error"))
        return std::nullopt;
    return ImportResult{lines[0] == "ok", QString::fromUtf8(lines[1])};
}

Placed placeDatabase(const QString& incoming, const QString& database, const QDateTime& now)
{
    Placed placed;
    if (QFileInfo::exists(database)) {
        placed.error = foldIntoOneFile(database);
        if (!placed.error.isEmpty())
            return placed;
        const QString stem = database + u".backup-"_s + now.toString(u"yyyyMMdd-HHmmss"_s);
        placed.backup = stem;
        // A backup name already taken in the same second gets -2, then -3 and so on.
        for (int n = 2; QFileInfo::exists(placed.backup); ++n)
            placed.backup = stem + u'-' + QString::number(n);
        placed.error = renameFile(database, placed.backup);
        if (!placed.error.isEmpty()) {
            placed.backup.clear();
            return placed;
        }
        QFile::setPermissions(placed.backup, kOwnerOnly);
        // Shared memory of the folded log: it describes no file any more.
        QFile::remove(database + u"-shm"_s);
    }
    QFile::setPermissions(incoming, kOwnerOnly);
    placed.error = renameFile(incoming, database);
    // Once the old file is back at its path, backup is cleared so that it names no separate copy.
    // If the move back also fails, backup still names where the old database now lies.
    if (!placed.error.isEmpty() && !placed.backup.isEmpty()) {
        if (renameFile(placed.backup, database).isEmpty())
            placed.backup.clear();
    }
    return placed;
}

QStringList removeLeftovers(const QString& database)
{
    const QFileInfo info(database);
    // For shop.db this matches names such as shop.db.part-a1B2c3, shop.db.part-a1B2c3-wal and
    // shop.db.incoming-journal. It does not match shop.db itself or its backups.
    const QRegularExpression leftover(
        u"^"_s + QRegularExpression::escape(info.fileName()) +
        u"(\\.part-[A-Za-z0-9]{6}(-journal|-wal|-shm)?|\\.incoming(-journal|-wal|-shm)?)$"_s);
    QStringList removed;
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}

} // namespace shop::server
