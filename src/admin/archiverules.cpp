#include "admin/archiverules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

namespace shop::archive {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSlice = 4 * 1024 * 1024;

bool reservedDeviceName(const QString& name)
{
    // Windows keeps these names for devices whatever the extension ("CON.txt" too).
    static const QRegularExpression reserved(
        u"^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name.trimmed()).hasMatch();
}

} // namespace

std::optional<QString> destination(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty() || name == u"."_s || name == u".."_s)
        return std::nullopt;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return std::nullopt;
    if (reservedDeviceName(name))
        return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt; // the folder does not exist
    const QString target = QDir(root).filePath(name);
    const QFileInfo info(target);
    if (info.isSymLink())
        return std::nullopt;
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != root)
        return std::nullopt;
    if (info.exists() && !info.canonicalFilePath().startsWith(root + u'/'))
        return std::nullopt;
    return target;
}

Copier::Copier(QList<Copy> copies, QObject* parent) : QObject(parent), m_copies(std::move(copies))
{
}

Copier::~Copier() = default;

void Copier::start()
{
    if (m_running)
        return;
    m_running = true;
    m_index = -1;
    // Every answer arrives from the event loop, a failure on the first file too.
    QTimer::singleShot(0, this, [this] {
        QString error;
        if (openNext(&error))
            step();
        else
            fail(error);
    });
}

bool Copier::openNext(QString* error)
{
    m_source.reset();
    m_target.reset();
    ++m_index;
    if (m_index >= m_copies.size())
        return true;
    const Copy& copy = m_copies.at(m_index);
    m_source = std::make_unique<QFile>(copy.first);
    if (!m_source->open(QIODevice::ReadOnly)) {
        *error = u"%1: %2"_s.arg(copy.first, m_source->errorString());
        return false;
    }
    m_target = std::make_unique<QSaveFile>(copy.second);
    if (!m_target->open(QIODevice::WriteOnly)) {
        *error = u"%1: %2"_s.arg(copy.second, m_target->errorString());
        return false;
    }
    return true;
}

void Copier::step()
{
    if (!m_running)
        return;
    if (m_index >= m_copies.size()) {
        m_running = false;
        emit finished(true, int(m_copies.size()), {});
        return;
    }
    const QByteArray slice = m_source->read(kSlice);
    if (slice.isEmpty() && !m_source->atEnd()) {
        fail(u"%1: %2"_s.arg(m_copies.at(m_index).first, m_source->errorString()));
        return;
    }
    if (!slice.isEmpty() && m_target->write(slice) != slice.size()) {
        fail(u"%1: %2"_s.arg(m_copies.at(m_index).second, m_target->errorString()));
        return;
    }
    emit progress(m_index, m_source->pos(), m_source->size());
    if (m_source->atEnd()) {
        if (!m_target->commit()) {
            fail(u"%1: %2"_s.arg(m_copies.at(m_index).second, m_target->errorString()));
            return;
        }
        QString error;
        if (!openNext(&error)) {
            fail(error);
            return;
        }
    }
    QTimer::singleShot(0, this, &Copier::step);
}

void Copier::fail(const QString& error)
{
    const int copied = m_index < 0 ? 0 : m_index;
    if (m_target)
        m_target->cancelWriting();
    m_target.reset(); // QSaveFile removes its temporary file
    m_source.reset();
    m_running = false;
    emit finished(false, copied, error);
}

} // namespace shop::archive
