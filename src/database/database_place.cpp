#include "database/database_place.h"

#include "database/database_lock.h"

#include <QDebug>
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (error.isEmpty() && QFileInfo(path + u"-wal"_s).size() > 0)
        error = u"its log could not be folded in"_s;
    return error.isEmpty() ? QString() : u"%1: %2"_s.arg(path, error);
}

// What lies at `path` itself, a symbolic link not followed; nullopt when nothing does.
std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString notRegular(const QString& path)
{
    return u"%1 is not a regular file (a symbolic link or another kind of file is never "
           "followed)"_s.arg(path);
}

// Makes the regular file at `path` readable by its owner only, through the file opened
// without following a link, and checks it is still the file lstat saw. The error, or nothing.
QString ownerOnly(const QString& path)
{
    const auto seen = statOf(path);
    if (!seen || !S_ISREG(seen->st_mode))
        return notRegular(path);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return u"cannot open %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat opened {
    };
    QString error;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != seen->st_dev ||
        opened.st_ino != seen->st_ino)
        error = notRegular(path);
    else if (::fchmod(fd, 0600) != 0)
        error = u"cannot restrict %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return error;
}

bool sameFile(const QString& a, const QString& b)
{
    const auto first = statOf(a);
    const auto second = statOf(b);
    return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

QString syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return u"cannot open %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!synced)
        return u"cannot write %1 to the disk: %2"_s.arg(
            path, QString::fromLocal8Bit(std::strerror(saved)));
    return {};
}

// `copy` is made a second name of `live`, or a whole copy of it where the folder takes no
// second name.
QString keepBeside(const QString& live, const QString& copy)
{
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(copy).constData()) == 0)
        return {};
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP)
        return u"cannot keep %1 as %2: %3"_s.arg(live, copy,
                                                 QString::fromLocal8Bit(std::strerror(errno)));
    // QFile::copy writes a temporary file and renames it: the copy is whole or absent.
    if (!QFile::copy(live, copy))
        return u"cannot copy %1 to %2"_s.arg(live, copy);
    return syncFile(copy);
}

} // namespace

QString syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return u"cannot open %1: %2"_s.arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!synced)
        return u"cannot write the names of %1 to the disk: %2"_s.arg(
            folder, QString::fromLocal8Bit(std::strerror(saved)));
    return {};
}

bool isRegularFile(const QString& path)
{
    const auto st = statOf(path);
    return st && S_ISREG(st->st_mode);
}

QString incomingFileOf(const QString& database)
{
    return database + u".incoming"_s;
}

QString importResultOf(const QString& database)
{
    return database + u".import-result"_s;
}

QString importLockNameOf(const QString& database)
{
    return database + u".import"_s;
}

bool writeImportResult(const QString& database, const ImportResult& result)
{
    QSaveFile file(importResultOf(database));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kOwnerOnly);
    const QByteArray kind = result.ok ? "ok\n" : result.stopping ? "stopping\n" : "error\n";
    const QByteArray content = kind + result.text.toUtf8() + '\n';
    // A full disk shows at the flush: committed unchecked, the answer would be an empty file.
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<ImportResult> readImportResult(const QString& database)
{
    QFile file(importResultOf(database));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || (lines[0] != "ok" && lines[0] != "error" && lines[0] != "stopping"))
        return std::nullopt;
    return ImportResult{lines[0] == "ok", QString::fromUtf8(lines[1]), lines[0] == "stopping"};
}

Placed placeDatabase(const QString& incoming, const QString& database, const QDateTime& now)
{
    Placed placed;
    // Only regular files are placed, linked or made owner-only: a link planted at one of
    // these names would put a file from elsewhere in the database's place, or change the
    // mode of a file outside the folder.
    if (!isRegularFile(incoming)) {
        placed.error = notRegular(incoming);
        return placed;
    }
    const auto live = statOf(database);
    if (live && !S_ISREG(live->st_mode)) {
        placed.error = notRegular(database);
        return placed;
    }
    const QString folder = QFileInfo(database).absolutePath();
    // The incoming file's content is on the disk before its name can take the live one.
    placed.error = syncFile(incoming);
    if (placed.error.isEmpty())
        placed.error = ownerOnly(incoming);
    if (!placed.error.isEmpty())
        return placed;
    if (live) {
        placed.error = foldIntoOneFile(database);
        if (!placed.error.isEmpty())
            return placed;
        const QString stem = database + u".backup-"_s + now.toString(u"yyyyMMdd-HHmmss"_s);
        placed.backup = stem;
        // Nothing at all may lie at the backup's name, not even a link leading nowhere.
        for (int n = 2; statOf(placed.backup); ++n)
            placed.backup = stem + u'-' + QString::number(n);
        // The backup is a second name of the live file, so the live name never goes
        // missing: the incoming file then takes that name in one rename. A folder that
        // takes no second name gets a whole copy.
        placed.error = keepBeside(database, placed.backup);
        if (placed.error.isEmpty())
            placed.error = syncFolder(folder);
        if (!placed.error.isEmpty()) {
            if (isRegularFile(placed.backup) && sameFile(placed.backup, database))
                ::unlink(QFile::encodeName(placed.backup).constData());
            placed.backup.clear();
            return placed;
        }
        // Shared memory of the folded log: it describes no file any more.
        QFile::remove(database + u"-shm"_s);
    }
    placed.error = renameFile(incoming, database);
    if (!placed.error.isEmpty()) {
        // The live file never left its name: the second name is no backup.
        if (!placed.backup.isEmpty() && sameFile(placed.backup, database))
            ::unlink(QFile::encodeName(placed.backup).constData());
        placed.backup.clear();
        return placed;
    }
    if (const QString synced = syncFolder(folder); !synced.isEmpty())
        qWarning().noquote() << synced;
    if (!placed.backup.isEmpty())
        ownerOnly(placed.backup);
    return placed;
}

QStringList recoverSwap(const QString& database)
{
    QStringList done;
    const QFileInfo info(database);
    const QDir folder = info.absoluteDir();
    // Only the backups themselves: not their locks, logs or journals.
    const QRegularExpression backupName(u"^"_s + QRegularExpression::escape(info.fileName()) +
                                        u"\\.backup-\\d{8}-\\d{6}(-\\d+)?$"_s);
    QStringList backups;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (backupName.match(name).hasMatch() && isRegularFile(folder.filePath(name)))
            backups << folder.filePath(name);
    }
    if (isRegularFile(database)) {
        // A backup that is still a second name of the live file: the swap stopped before the
        // incoming file took the live name. The live database never changed: undone.
        for (const QString& backup : backups) {
            if (sameFile(backup, database) && ::unlink(QFile::encodeName(backup).constData()) == 0)
                done << u"%1 was the same file as %2 (an import cut short before it took "
                        "place): removed"_s.arg(backup, database);
        }
        if (!done.isEmpty())
            syncFolder(folder.absolutePath());
        return done;
    }
    if (statOf(database))
        return done; // something else lies there: never replaced
    // No live database but backups: an import of an older program cut between its two
    // renames. The last database served is the newest backup: it takes its name back, rather
    // than an empty database being made beside it.
    // The names are dated: the last by name is the newest.
    const std::optional<QString> newest =
        backups.isEmpty() ? std::nullopt : std::optional<QString>(backups.last());
    if (newest && renameFile(*newest, database).isEmpty()) {
        syncFolder(folder.absolutePath());
        done << u"%1 was missing: %2 took its place again"_s.arg(database, *newest);
    }
    return done;
}

QStringList removeLeftovers(const QString& database)
{
    const QFileInfo info(database);
    QStringList removed;
    if (DatabaseLock::isHeld(importLockNameOf(database)))
        return removed;
    const QRegularExpression leftover(
        u"^"_s + QRegularExpression::escape(info.fileName()) +
        u"(\\.part-[A-Za-z0-9]{6}(-journal|-wal|-shm)?|\\.incoming(-journal|-wal|-shm)?)$"_s);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            removed << name;
    }
    if (QFile::remove(importResultOf(database)))
        removed << QFileInfo(importResultOf(database)).fileName();
    return removed;
}

} // namespace shop::server
