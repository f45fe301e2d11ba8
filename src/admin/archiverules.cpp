#include "admin/archiverules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool isDatabaseSidecar(const QString& name)
{
    static const QRegularExpression sidecar(u"-(wal|shm|journal)$|\\.lock$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return sidecar.match(name).hasMatch();
}

bool isSqliteDatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One SQLite connection of this thread, closed and forgotten when it goes.
class Connection
{
public:
    Connection(const QString& path, bool readOnly)
        : m_name(u"shop-archive-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s
                                      : u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    const QString& error() const { return m_error; }
    // Runs `sql` with `values` bound; the error, or nothing.
    QString run(const QString& sql, const QVariantList& values = {}, QStringList* firstColumn = nullptr)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql))
            return query.lastError().text();
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            return query.lastError().text();
        while (firstColumn && query.next())
            firstColumn->append(query.value(0).toString());
        return {};
    }

private:
    QString m_name;
    QString m_error;
};

// A file of that name can be replaced in place (the same device), and is gone if not used.
QString reserveBeside(const QString& target, QString* error)
{
    QTemporaryFile reserved(target + u".part-XXXXXX"_s);
    reserved.setAutoRemove(false);
    if (!reserved.open()) { // made readable by its owner only
        *error = reserved.errorString();
        return {};
    }
    return reserved.fileName();
}

// Puts `temporary` in the place of `target` in one step.
QString replace(const QString& temporary, const QString& target)
{
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return why;
    }
    return {};
}

QString copySqlite(const QString& source, const QString& target, bool freshIdentity)
{
    QString error;
    const QString temporary = reserveBeside(target, &error);
    if (temporary.isEmpty())
        return u"%1: %2"_s.arg(target, error);
    auto cleanup = qScopeGuard([&] { QFile::remove(temporary); });
    {
        // One read transaction over the whole database: a consistent snapshot of every
        // committed write, those still in the log included.
        Connection from(source, true);
        if (!from.error().isEmpty())
            return u"%1: %2"_s.arg(source, from.error());
        error = from.run(u"VACUUM INTO ?"_s, {temporary});
        if (!error.isEmpty())
            return u"%1: %2"_s.arg(source, error);
    }
    {
        // A copy is one file: no log or shared memory beside it wherever it goes.
        Connection copy(temporary, false);
        if (!copy.error().isEmpty())
            return u"%1: %2"_s.arg(target, copy.error());
        error = copy.run(u"PRAGMA journal_mode=DELETE"_s);
        if (error.isEmpty() && freshIdentity)
            error = copy.run(u"UPDATE `database_identity` SET `id` = ? WHERE `slot` = 1"_s,
                             {QUuid::createUuid().toString(QUuid::Id128)});
        if (!error.isEmpty())
            return u"%1: %2"_s.arg(target, error);
    }
    QFile::setPermissions(temporary, kOwnerOnly);
    // The log and shared memory of the database being replaced would be replayed onto the copy.
    const QStringList sidecars{target + u"-wal"_s, target + u"-shm"_s, target + u"-journal"_s};
    for (const QString& sidecar : sidecars) {
        if (QFileInfo::exists(sidecar) && !QFile::remove(sidecar))
            return u"%1: cannot remove the old database's file"_s.arg(sidecar);
    }
    error = replace(temporary, target);
    if (!error.isEmpty())
        return u"%1: %2"_s.arg(target, error);
    cleanup.dismiss();
    return {};
}

QString copyBytes(const QString& source, const QString& target)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return u"%1: %2"_s.arg(source, from.errorString());
    QSaveFile to(target);
    if (!to.open(QIODevice::WriteOnly))
        return u"%1: %2"_s.arg(target, to.errorString());
    while (!from.atEnd()) {
        const QByteArray slice = from.read(kSlice);
        if (slice.isEmpty())
            return u"%1: %2"_s.arg(source, from.errorString());
        if (to.write(slice) != slice.size())
            return u"%1: %2"_s.arg(target, to.errorString());
    }
    to.setPermissions(kOwnerOnly);
    if (!to.commit())
        return u"%1: %2"_s.arg(target, to.errorString());
    return {};
}

} // namespace

std::optional<QString> whyNotShopDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return u"%1 : ce n'est pas un fichier"_s.arg(path);
    if (!isSqliteDatabase(path))
        return u"%1 : ce n'est pas une base de données de la boutique"_s.arg(path);
    Connection db(path, true);
    if (!db.error().isEmpty())
        return u"%1: %2"_s.arg(path, db.error());
    QStringList check;
    QString error = db.run(u"PRAGMA quick_check"_s, {}, &check);
    if (!error.isEmpty() || check != QStringList{u"ok"_s})
        return u"%1 : base de données endommagée (%2)"_s.arg(path, error.isEmpty() ? check.value(0) : error);
    QStringList tables;
    error = db.run(u"SELECT `name` FROM `sqlite_master` WHERE `type` = 'table'"_s, {}, &tables);
    if (!error.isEmpty())
        return u"%1: %2"_s.arg(path, error);
    for (const QString& needed : {u"schema_version"_s, u"database_identity"_s, u"sale_lines"_s,
                                  u"stock_lots"_s, u"users"_s}) {
        if (!tables.contains(needed))
            return u"%1 : ce n'est pas une base de données de la boutique"_s.arg(path);
    }
    return std::nullopt;
}

bool heldByServer(const QString& path)
{
    QLockFile lock(path + u".lock"_s);
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

Copier::Copier(QList<Copy> copies, QObject* parent) : Copier(std::move(copies), Options{}, parent)
{
}

Copier::Copier(QList<Copy> copies, Options options, QObject* parent)
    : QObject(parent), m_copies(std::move(copies)), m_options(options)
{
}

Copier::~Copier()
{
    if (m_watcher)
        m_watcher->waitForFinished();
}

void Copier::start()
{
    if (m_running)
        return;
    m_running = true;
    struct Outcome {
        int copied = 0;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    m_watcher = std::make_unique<QFutureWatcher<void>>();
    connect(m_watcher.get(), &QFutureWatcher<void>::finished, this, [this, outcome] {
        m_running = false;
        emit finished(outcome->error.isEmpty(), outcome->copied, outcome->error);
    });
    QPointer<Copier> self(this);
    m_watcher->setFuture(QtConcurrent::run(
        [self, copies = m_copies, options = m_options, outcome] {
            if (options.shopDatabasesOnly) {
                for (const Copy& copy : copies) {
                    if (const auto why = whyNotShopDatabase(copy.first)) {
                        outcome->error = *why;
                        return;
                    }
                }
            }
            for (int i = 0; i < copies.size(); ++i) {
                const Copy& copy = copies.at(i);
                const bool sqlite = isSqliteDatabase(copy.first);
                outcome->error = sqlite ? copySqlite(copy.first, copy.second, options.freshIdentity)
                                        : copyBytes(copy.first, copy.second);
                if (!outcome->error.isEmpty())
                    return;
                // What shop-server will open is checked as it lies in place.
                if (options.shopDatabasesOnly) {
                    if (const auto why = whyNotShopDatabase(copy.second)) {
                        outcome->error = *why;
                        return;
                    }
                }
                outcome->copied = i + 1;
                const qint64 size = QFileInfo(copy.second).size();
                // The copier waits for this thread before it goes, so it is there to be told.
                QMetaObject::invokeMethod(self.data(), [self, i, size] {
                    if (self)
                        emit self->progress(i, size, size);
                }, Qt::QueuedConnection);
            }
        }));
}

} // namespace shop::archive
