#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace shop::testing {

// A small folder of its own on a tmpfs that a test fills to the last byte: writes there fail
// with "No space left on device" as on a full disk. Mounting needs root (or a namespace that
// allows it): mounted() says whether the folder is there; a test skips without it.
class FullDisk
{
public:
    explicit FullDisk(const char* size = "256k")
    {
        const QByteArray options = QByteArray("size=") + size + QByteArray(",mode=0700");
        m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(),
                                               "tmpfs", 0, options.constData()) == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes every free byte, in a file that empty() gives back.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::Append))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // What a smaller write may still take.
        while (filler.write("f", 1) == 1 && filler.flush()) {
        }
    }
    void empty() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace shop::testing
