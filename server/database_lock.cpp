/*
 * Takes the single lock on a shop database: an exclusive fcntl write lock on a lock file named
 * from the database's resolved path, tried once without waiting. The constructor either keeps the
 * open descriptor, which is what held() reports, or records a Failure, a console sentence and,
 * when another process holds it, that process's pid. The destructor only closes the descriptor,
 * which is what lets the lock go.
 */
#include "database_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// A length of 0 from offset 0 covers the whole file, however far it grows.
flock wholeFile(short type)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// An existing database has its symbolic links resolved. One not created yet resolves only its
// folder, so it gets the same lock name it will have once it exists. A missing folder gives an
// empty path.
QString DatabaseLock::lockFileOf(const QString& database)
{
    const QFileInfo info(database);
    if (info.exists())
        return info.canonicalFilePath() + u".lock"_s;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(info.fileName()) + u".lock"_s;
}

DatabaseLock::DatabaseLock(const QString& database)
{
    const QString path = lockFileOf(database);
    if (path.isEmpty()) {
        m_failure = Failure::MissingFolder;
        m_reason = u"the folder %1 does not exist"_s.arg(QFileInfo(database).absolutePath());
        return;
    }
    // O_NOFOLLOW refuses a symbolic link at the lock path itself, and O_CLOEXEC keeps a started
    // child from inheriting the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        m_failure = error == EACCES || error == EPERM || error == EROFS ? Failure::Permission
                                                                        : Failure::Other;
        m_reason = m_failure == Failure::Permission
                       ? u"cannot write in the folder %1 (%2): this user may not change the "
                         "shop's database there"_s.arg(QFileInfo(path).absolutePath(),
                                                       systemError(error))
                       : u"cannot open the lock file %1: %2"_s.arg(path, systemError(error));
        return;
    }
    flock lock = wholeFile(F_WRLCK);
    // F_SETLK never waits. EAGAIN or EACCES means another process holds a conflicting lock, and
    // F_GETLK then asks the kernel for its pid. If that process has let go in between, the probe
    // comes back F_UNLCK and the holder stays 0.
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        flock probe = wholeFile(F_WRLCK);
        if ((error == EAGAIN || error == EACCES) && ::fcntl(fd, F_GETLK, &probe) == 0 &&
            probe.l_type != F_UNLCK)
            m_holder = probe.l_pid;
        ::close(fd);
        m_failure = error == EAGAIN || error == EACCES ? Failure::InUse : Failure::Other;
        m_reason = m_failure == Failure::InUse
                       ? u"%1 is in use by another shop-server or an archive import (process %2); "
                         "wait for it to end or stop it first"_s.arg(database).arg(m_holder)
                       : u"cannot lock %1: %2"_s.arg(path, systemError(error));
        return;
    }
    // For a person looking: who holds it.
    if (::ftruncate(fd, 0) == 0) {
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), pid.size(), 0);
    }
    ::fchmod(fd, 0600);
    m_fd = fd;
}

DatabaseLock::~DatabaseLock()
{
    // Closing lets go of the lock. The file stays: removing it would let a second holder lock
    // a new file of that name while a first still holds the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace shop::server
