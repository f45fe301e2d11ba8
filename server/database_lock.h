#pragma once

#include <QString>

#include <sys/types.h>

namespace shop::server {

// The one lock on a shop database, shared by shop-server and the archive's import: an
// operating-system lock (fcntl) on a lock file named after the database's resolved path, so a
// symbolic link to the same file finds the same lock, and the kernel lets go of it when the
// holder ends however it ends. What the lock file holds (the holder's pid, for a person
// looking) decides nothing.
class DatabaseLock
{
public:
    enum class Failure { None, InUse, MissingFolder, Permission, Other };

    // Tries to take the lock of the database file at `database`, at once.
    explicit DatabaseLock(const QString& database);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    bool held() const { return m_fd >= 0; }
    Failure failure() const { return m_failure; }
    // Why it was not taken, in a sentence naming the file (English, for the console).
    const QString& reason() const { return m_reason; }
    // The process that holds it when failure() is InUse (as the kernel tells), 0 if unknown.
    pid_t holder() const { return m_holder; }

    // The lock file of `database`: its resolved path + ".lock"; empty when its folder is missing.
    static QString lockFileOf(const QString& database);

private:
    int m_fd = -1;
    Failure m_failure = Failure::None;
    QString m_reason;
    pid_t m_holder = 0;
};

} // namespace shop::server
