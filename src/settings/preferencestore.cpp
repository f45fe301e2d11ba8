#include "preferencestore.h"

#include "settings/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <memory>

namespace shop {
namespace {

QString& overridePath()
{
    static QString path;
    return path;
}

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

void logTypeMismatch(const QString& key, const char* wanted)
{
    qWarning("preferences: key %s does not hold a %s", qUtf8Printable(key), wanted);
}

} // namespace

namespace {
std::unique_ptr<PreferenceStore>& theStore()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
} // namespace

PreferenceStore& PreferenceStore::instance()
{
    std::unique_ptr<PreferenceStore>& store = theStore();
    if (!store) {
        const QString path = overridePath().isEmpty() ? defaultPath() : overridePath();
        store = std::make_unique<PreferenceStore>(path);
        // Pending writes reach the disk before the program ends.
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, store.get(),
                             [] { PreferenceStore::instance().flush(); });
        }
    }
    return *store;
}

void PreferenceStore::useFile(const QString& path)
{
    overridePath() = path;
    // A store already open is written out and the next use opens the new file.
    theStore().reset();
}

PreferenceStore::PreferenceStore(const QString& filePath, QObject* parent)
    : QObject(parent), m_path(filePath)
{
    load();
}

PreferenceStore::~PreferenceStore()
{
    flush();
}

void PreferenceStore::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("preferences: cannot read %s: %s", qUtf8Printable(m_path),
                 qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty())
        return;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Keep the unreadable file for whoever wants to recover it; start empty.
        QString aside = m_path + QStringLiteral(".corrupt");
        for (int n = 1; QFile::exists(aside); ++n)
            aside = m_path + QStringLiteral(".corrupt.") + QString::number(n);
        if (QFile::rename(m_path, aside)) {
            qWarning("preferences: %s is not valid JSON (%s); moved aside to %s",
                     qUtf8Printable(m_path), qUtf8Printable(error.errorString()),
                     qUtf8Printable(aside));
        } else {
            qWarning("preferences: %s is not valid JSON and could not be moved aside",
                     qUtf8Printable(m_path));
        }
        return;
    }
    if (!doc.isObject())
        return;

    const QString prefix = QString::fromLatin1(keyPrefix);
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().startsWith(prefix))
            m_values.insert(it.key().mid(prefix.size()), it.value());
    }
}

std::optional<QString> PreferenceStore::text(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (!it->isString()) {
        logTypeMismatch(key, "text");
        return std::nullopt;
    }
    return it->toString();
}

std::optional<qint64> PreferenceStore::whole(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    const double value = it->toDouble(std::nan(""));
    // JSON keeps numbers as doubles: a whole number is one without a fraction, in range.
    if (!it->isDouble() || std::trunc(value) != value || std::fabs(value) > 9.007199254740992e15) {
        logTypeMismatch(key, "whole number");
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

std::optional<double> PreferenceStore::real(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (!it->isDouble()) {
        logTypeMismatch(key, "real");
        return std::nullopt;
    }
    return it->toDouble();
}

std::optional<QStringList> PreferenceStore::list(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (!it->isArray()) {
        logTypeMismatch(key, "list of texts");
        return std::nullopt;
    }
    QStringList result;
    for (const QJsonValue& item : it->toArray()) {
        if (!item.isString()) {
            logTypeMismatch(key, "list of texts");
            return std::nullopt;
        }
        result.append(item.toString());
    }
    return result;
}

void PreferenceStore::setText(const QString& key, const QString& value)
{
    store(key, QJsonValue(value));
}

void PreferenceStore::setWhole(const QString& key, qint64 value)
{
    store(key, QJsonValue(value));
}

void PreferenceStore::setReal(const QString& key, double value)
{
    store(key, QJsonValue(value));
}

void PreferenceStore::setList(const QString& key, const QStringList& value)
{
    store(key, QJsonValue(QJsonArray::fromStringList(value)));
}

void PreferenceStore::store(const QString& key, const QJsonValue& value)
{
    m_values.insert(key, value);
    scheduleWrite();
    emit changed(key);
}

void PreferenceStore::scheduleWrite()
{
    m_writePending = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    // One rewrite per turn of the event loop carries every write made before it, so the
    // file always ends with the content of the last write.
    QTimer::singleShot(0, this, [this] {
        m_writeScheduled = false;
        flush();
    });
}

bool PreferenceStore::flush()
{
    if (!m_writePending)
        return true;
    m_writePending = false;

    const QString prefix = QString::fromLatin1(keyPrefix);
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        object.insert(prefix + it.key(), it.value());

    // Whole or not at all: on a full disk the file keeps its last content (the shop's name,
    // phone and language), never an empty one the next start would take for a new shop.
    const QString error =
        writeWholeFile(m_path, QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (error.isEmpty())
        return true;
    qWarning("preferences: %s", qUtf8Printable(error));
    // Still to be written: the next change, or the end of the run, tries again.
    m_writePending = true;
    emit notWritten(m_path);
    return false;
}

} // namespace shop
