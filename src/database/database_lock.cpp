#include "database/database_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// The lock itself is an open-file-description lock on the file's first byte. Its holder also
// takes a classic lock on the second byte, for no other use than to be named: the kernel names
// the process holding a classic lock (in the asking process's own pid namespace), never that
// of an open-file-description lock.
constexpr off_t kLockByte = 0;
constexpr off_t kHolderByte = 1;

flock byteLock(short type, off_t at)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    lock.l_pid = 0; // open-file-description locks require it
    return lock;
}

// The process named by the holder's classic lock, seen through `fd`, or the pid written in
// the file when the kernel names none (the asker holds it itself, say); 0 when neither.
pid_t namedHolder(int fd);

pid_t pidIn(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid < (1L << 30) ? pid_t(pid) : 0;
}

pid_t namedHolder(int fd)
{
    flock probe = byteLock(F_WRLCK, kHolderByte);
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0)
        return probe.l_pid;
    return pidIn(fd);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString DatabaseLock::lockFileOf(const QString& database)
{
    // Named after the database's own name, never after what a link there leads to: a link
    // planted at the name later leaves the lock where it was.
    const QFileInfo info(database);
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
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        m_failure = error == EACCES || error == EPERM || error == EROFS ? Failure::Permission
                                                                        : Failure::Other;
        m_reason =
            m_failure == Failure::Permission
                ? u"cannot write in the folder %1 (%2): this user may not change the "
                  "shop's database there"_s.arg(QFileInfo(path).absolutePath(), systemError(error))
                : u"cannot open the lock file %1: %2"_s.arg(path, systemError(error));
        return;
    }
    flock lock = byteLock(F_WRLCK, kLockByte);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
            m_holder = namedHolder(fd);
        ::close(fd);
        m_failure = error == EAGAIN || error == EACCES ? Failure::InUse : Failure::Other;
        m_reason = m_failure == Failure::InUse
                       ? u"%1 is in use by another shop-server or an archive import (process %2); "
                         "wait for it to end or stop it first"_s.arg(database)
                             .arg(m_holder)
                       : u"cannot lock %1: %2"_s.arg(path, systemError(error));
        return;
    }
    // To be named to whoever asks; and for a person looking, who holds it.
    flock named = byteLock(F_WRLCK, kHolderByte);
    ::fcntl(fd, F_SETLK, &named);
    if (::ftruncate(fd, 0) == 0) {
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), pid.size(), 0);
    }
    ::fchmod(fd, 0600);
    m_fd = fd;
}

bool DatabaseLock::isHeld(const QString& database)
{
    const QString path = lockFileOf(database);
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    flock probe = byteLock(F_WRLCK, kLockByte);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

pid_t DatabaseLock::holderOf(const QString& database)
{
    const QString path = lockFileOf(database);
    const int fd = path.isEmpty() ? -1
                                  : ::open(QFile::encodeName(path).constData(),
                                           O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    const pid_t pid = namedHolder(fd);
    ::close(fd);
    return pid;
}

DatabaseLock::~DatabaseLock()
{
    // Closing lets go of the lock. The file stays: removing it would let a second holder lock
    // a new file of that name while a first still holds the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace shop::server
