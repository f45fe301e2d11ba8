#pragma once

#include <QString>

#include <sys/types.h>

namespace shop::server {

// The one lock on a shop database, shared by shop-server and the archive's import: an
// operating-system lock on a lock file named after the database's name in its resolved folder
// (what a link at that name leads to changes nothing: a server started on a link also takes
// the lock of the file it leads to), and the kernel lets go of it when the holder ends
// however it ends. It is an open-file-description lock (F_OFD_SETLK): each
// DatabaseLock is a holder of its own, so a second one in the same process is refused as
// another process would be, and dropping one never frees the file under the other. The holder
// is named (whom an import signals) by a classic lock beside it, and the lock file holds its
// pid for a person looking; neither decides who holds the lock.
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
    // The process that holds it when failure() is InUse (as the kernel names it), 0 if
    // unknown.
    pid_t holder() const { return m_holder; }

    // Whether any holder has the lock of `database` now; takes nothing.
    static bool isHeld(const QString& database);
    // The process holding the lock of `database` (as the kernel names it, else as its lock
    // file does), 0 when none is named.
    static pid_t holderOf(const QString& database);

    // The lock file of `database`: its name in its resolved folder + ".lock"; empty when its
    // folder is missing.
    static QString lockFileOf(const QString& database);

private:
    int m_fd = -1;
    Failure m_failure = Failure::None;
    QString m_reason;
    pid_t m_holder = 0;
};

} // namespace shop::server
