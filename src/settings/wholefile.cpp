/*
 * Writes files all or nothing through QSaveFile. writeWholeFile makes the folder, opens the file,
 * can restrict its permissions, writes the buffer and then hands the file to commitWholeFile.
 * commitWholeFile flushes, fsyncs the descriptor, commits the rename and then fsyncs the folder.
 * Each failure returns a text, and a failure before the commit cancels the save so the old file
 * stays.
 */
#include "settings/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace shop {

using namespace Qt::StringLiterals;

QString writeWholeFile(const QString& path, const QByteArray& content, bool ownerOnly)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return u"cannot make the folder %1"_s.arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"cannot write %1: %2"_s.arg(path, file.errorString());
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return u"cannot make %1 readable by its owner only: %2"_s.arg(path, file.errorString());
    // A short write cancels the temporary file; the reason is taken before cancelWriting so the
    // message names the write's own failure.
    if (file.write(content) != content.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return u"cannot write %1: %2"_s.arg(path, why);
    }
    if (const QString why = commitWholeFile(file); !why.isEmpty())
        return u"cannot write %1: %2"_s.arg(path, why);
    return {};
}

QString commitWholeFile(QSaveFile& file)
{
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    // fsync works on the raw descriptor and reports through errno, not through QSaveFile's
    // errorString.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    // The new name lasts only once the folder's own entry is on the disk.
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder is ignored, because the rename has already happened and
    // the write counts as done.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace shop
