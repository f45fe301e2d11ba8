#include "database.h"

#include "http_error.h"
#include "schema.h"
#include "sqlite_library.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// Bytes the SQLite write-ahead log keeps once it starts over after a fold.
constexpr qint64 kLogSizeLimit = qint64(4) << 20;

// Log entries dropped at a time: a few milliseconds, so a request waits at most that long.
constexpr int kTrimStep = 500;
// How often at most the writer looks whether the change log needs a trim.
constexpr qint64 kTrimLookEveryMs = 1000;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"shop-server-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

void configureMySql(QSqlDatabase& db, const QString& location)
{
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.path().size() < 2)
        throw StartupError(u"bad database URL, expected mysql://user@host:port/name"_s);
    if (!url.password().isEmpty())
        throw StartupError(u"put the database password in SHOP_DB_PASSWORD, not in the URL"_s);
    db.setHostName(url.host());
    db.setPort(url.port(3306));
    db.setUserName(url.userName());
    db.setDatabaseName(url.path().mid(1));
    db.setPassword(qEnvironmentVariable("SHOP_DB_PASSWORD"));
    db.setConnectOptions(u"MYSQL_OPT_CONNECT_TIMEOUT=10"_s);
}

// Every column is NOT NULL text: an absent or empty text is stored as "", never as NULL (a
// null QString would be bound as NULL).
void bindAll(QSqlQuery& query, const QVariantList& values)
{
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            query.addBindValue(u""_s);
        else
            query.addBindValue(v);
    }
}

// MySQL's deadlock: the whole transaction was rolled back.
void checkConflict(const Database& db, const QSqlError& error)
{
    if (db.dialect() == Dialect::MySql && error.nativeErrorCode() == u"1213"_s)
        throw WriteConflict();
}

// Prepares, binds and runs; any failure is a database error.
void run(const Database& db, QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql)) {
        db.checkLost(query.lastError());
        throw HttpError::database(query.lastError().text());
    }
    bindAll(query, values);
    if (!query.exec()) {
        db.checkLost(query.lastError());
        checkConflict(db, query.lastError());
        throw HttpError::database(query.lastError().text());
    }
}

bool isFile(const QString& location)
{
    return location != u":memory:"_s && !location.startsWith(u"file:"_s);
}

constexpr QFileDevice::Permissions kGroupOrOther =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// A file an older build made readable by others (0644) is made owner-only, with the -wal and
// -shm files beside it, and the console says so.
void tightenExisting(const QString& path)
{
    for (const QString& file : QStringList{path, path + u"-wal"_s, path + u"-shm"_s}) {
        if (!QFileInfo::exists(file))
            continue;
        const QFileDevice::Permissions mode = QFile::permissions(file);
        if (!(mode & kGroupOrOther))
            continue;
        if (QFile::setPermissions(file, mode & ~kGroupOrOther))
            std::fputs(qPrintable(u"%1 was readable by other users; it is now readable by its "
                                  "owner only\n"_s.arg(file)),
                       stderr);
        else
            std::fputs(qPrintable(u"%1 is readable by other users and could not be made "
                                  "owner-only\n"_s.arg(file)),
                       stderr);
    }
}

// The shop's data (sales, password hashes) is no one else's business on a shared machine.
// SQLite gives its -wal and -shm files the mode of the database file.
void createPrivately(const QString& path)
{
    if (QFile::exists(path))
        return tightenExisting(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw StartupError(
            u"cannot create the database file %1: %2"_s.arg(path, file.errorString()));
    // open() takes the umask off the mode: under 0377 the file would not even be writable.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw StartupError(
            u"cannot make the database file %1 owner-only: %2"_s.arg(path, file.errorString()));
}

// Client error numbers of a connection that is gone: server gone away, lost during a query,
// killed, shut down, closed for inactivity, aborted, packet too large (the server hangs up).
bool isLostConnection(const QSqlError& error)
{
    static const QStringList codes{u"2006"_s, u"2013"_s, u"2055"_s, u"4031"_s, u"1927"_s, u"1053"_s,
                                   u"1152"_s, u"1153"_s, u"1184"_s, u"2002"_s, u"2003"_s};
    return codes.contains(error.nativeErrorCode());
}

} // namespace

QString Database::addConnection(const QString& location, bool mysql)
{
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(mysql ? u"QMYSQL"_s : u"QSQLITE"_s, name);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(name);
            throw StartupError(u"the Qt SQL driver for this database is not installed"_s);
        }
        if (mysql) {
            configureMySql(db, location);
        } else {
            if (isFile(location))
                createPrivately(location);
            db.setDatabaseName(location);
            db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        }
        if (!db.open()) {
            const QString reason = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw StartupError(u"cannot open the database: "_s + reason);
        }
    }
    return name;
}

bool Database::checkpoint() const
{
    if (m_dialect != Dialect::Sqlite)
        return true;
    try {
        // Answers (busy, frames in the log, frames copied into the file).
        QSqlQuery q = exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
        const bool whole =
            q.next() && q.value(0).toInt() == 0 && q.value(1).toInt() == q.value(2).toInt();
        q.finish();
        if (!whole)
            return false;
        // Everything is in the file. A log a burst grew past the limit is cut back to nothing,
        // which SQLite does only when no reader still uses it: it briefly holds the writers
        // off, never waits for anyone (no busy wait), and is simply tried again at the next
        // fold. A smaller one is reused from its start.
        if (QFileInfo(connection().databaseName() + u"-wal"_s).size() <= kLogSizeLimit)
            return true;
        QSqlQuery timeout = exec(u"PRAGMA busy_timeout"_s);
        const int waits = timeout.next() ? timeout.value(0).toInt() : 0;
        timeout.finish();
        exec(u"PRAGMA busy_timeout=0"_s);
        const auto restore = qScopeGuard([&] {
            try {
                exec(u"PRAGMA busy_timeout=%1"_s.arg(waits));
            } catch (const HttpError&) {
            }
        });
        QSqlQuery cut = exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        return cut.next() && cut.value(0).toInt() == 0;
    } catch (const HttpError&) {
        return false;
    }
}

std::unique_ptr<Database> Database::open(const QString& location)
{
    const bool mysql = location.startsWith(u"mysql://"_s);
    std::unique_ptr<Database> database(
        new Database(addConnection(location, mysql), mysql ? Dialect::MySql : Dialect::Sqlite));
    if (!mysql) {
        const QString mismatch = sqliteLibraryMismatch(*database->connection().driver());
        if (!mismatch.isEmpty())
            throw StartupError(mismatch);
    }
    if (!mysql && isFile(location))
        database->prepareLog();
    try {
        database->prepareWriterSession();
    } catch (const HttpError& e) {
        throw StartupError(u"cannot prepare the database: "_s + e.message());
    }
    migrate(*database);
    return database;
}

void Database::prepareLog()
{
    try {
        exec(u"PRAGMA journal_mode=WAL"_s);
        // The log is reused from its start once folded; whatever a burst grew it to is cut
        // back to this when it starts over. Set per connection: a reopened file needs it again.
        exec(u"PRAGMA journal_size_limit=%1"_s.arg(kLogSizeLimit));
    } catch (const HttpError& e) {
        throw StartupError(u"cannot prepare the database: "_s + e.message());
    }
}

void Database::prepareWriterSession()
{
    if (m_dialect != Dialect::MySql || m_reader)
        return;
    // A write reads committed rows and locks only the rows it changes: under MySQL's default
    // (repeatable read) a bulk update or delete also locks the gaps between the index entries
    // it passes, and a sale whose line falls in one of them (its barcode, say) waited for the
    // whole bulk write. A server whose binary log records statements cannot replay such writes
    // and refuses them: there the default stays.
    QSqlQuery logged = exec(u"SELECT @@log_bin, @@binlog_format"_s);
    const bool statements =
        logged.next() && logged.value(0).toInt() != 0 &&
        logged.value(1).toString().compare(u"STATEMENT"_s, Qt::CaseInsensitive) == 0;
    logged.finish();
    if (!statements)
        exec(u"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"_s);
}

void Database::close()
{
    QSqlDatabase db = connection();
    db.close();
}

void Database::reopen()
{
    QSqlDatabase db = connection();
    if (!db.open())
        throw StartupError(u"cannot open the database: "_s + db.lastError().text());
    if (m_dialect == Dialect::Sqlite)
        prepareLog();
    try {
        prepareWriterSession();
    } catch (const HttpError& e) {
        throw StartupError(u"cannot prepare the database: "_s + e.message());
    }
    migrate(*this);
}

std::unique_ptr<Database> Database::openReader(const QString& location)
{
    const bool mysql = location.startsWith(u"mysql://"_s);
    std::unique_ptr<Database> database(
        new Database(addConnection(location, mysql), mysql ? Dialect::MySql : Dialect::Sqlite));
    database->m_reader = true;
    if (!mysql)
        database->exec(u"PRAGMA query_only=ON"_s);
    return database;
}

Database::Database(QString name, Dialect dialect) : m_name(std::move(name)), m_dialect(dialect) {}

Database::~Database()
{
    {
        QSqlDatabase db = connection();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(connection());
    run(*this, query, sql, values);
    return query;
}

QSqlQuery Database::select(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    run(*this, query, sql, values);
    return query;
}

void Database::checkLost(const QSqlError& error, bool atCommit) const
{
    if (m_dialect != Dialect::MySql || !isLostConnection(error))
        return;
    m_lost = true;
    throw ConnectionLost(atCommit);
}

void Database::reconnect()
{
    QSqlDatabase db = connection();
    db.close();
    if (!db.open()) {
        m_lost = true;
        throw ConnectionLost();
    }
    m_lost = false;
    prepareWriterSession(); // a new session starts with the server's defaults
}

qint64 Database::lastInsertId(const QSqlQuery& query) const
{
    const QVariant id = query.lastInsertId();
    if (!id.isValid())
        throw HttpError::database(u"the database gave no id for the new row"_s);
    return id.toLongLong();
}

Transaction::Transaction(const Database& db) : m_owner(db), m_db(db.connection())
{
    if (db.dialect() == Dialect::Sqlite && !db.m_reader) {
        // Waits for the write lock as long as the busy timeout allows.
        QSqlQuery begin(m_db);
        if (!begin.exec(u"BEGIN IMMEDIATE"_s))
            throw HttpError::database(begin.lastError().text());
        return;
    }
    if (!m_db.transaction()) {
        db.checkLost(m_db.lastError());
        throw HttpError::database(m_db.lastError().text());
    }
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        m_owner.checkLost(m_db.lastError(), true);
        throw HttpError::database(m_db.lastError().text());
    }
    m_done = true;
    if (!m_owner.m_reader)
        const_cast<Database&>(m_owner).changesCommitted();
}

void Database::changesCommitted()
{
    if (m_dialect != Dialect::MySql || m_reader || m_trimPending)
        return;
    if (!m_trimContext)
        m_trimContext = std::make_unique<QObject>();
    m_trimPending = true;
    const auto step = [this](auto&& self) -> void {
        bool more = false;
        try {
            more = trimChangeLogStep();
        } catch (const HttpError&) {
            // A lost connection is mended by the next request; the trim comes again after it.
        }
        if (!more) {
            m_trimPending = false;
            return;
        }
        QTimer::singleShot(0, m_trimContext.get(), [self] { self(self); });
    };
    // A look at the log a second at most: one after every commit was a statement more for
    // every sale on the writers' thread, and the log outgrows its depth only by thousands of
    // changes.
    const qint64 since = m_sinceTrimLook.isValid() ? m_sinceTrimLook.elapsed() : kTrimLookEveryMs;
    QTimer::singleShot(int(std::max<qint64>(0, kTrimLookEveryMs - since)), m_trimContext.get(),
                       [step] { step(step); });
}

bool Database::trimChangeLogStep()
{
    m_sinceTrimLook.start();
    // The tables whose log reaches further back than it needs: one look at each table's oldest
    // entry.
    QSqlQuery due = select(
        u"SELECT v.`name`, v.`changes` - %1 FROM `table_versions` v WHERE EXISTS (SELECT 1 FROM "
        "`row_changes` c WHERE c.`name` = v.`name` AND c.`change_no` <= v.`changes` - %1)"_s.arg(
            kChangeLogDepth));
    QList<QPair<QString, qint64>> tables;
    while (due.next())
        tables.append({due.value(0).toString(), due.value(1).toLongLong()});
    due.finish();
    bool more = false;
    for (const auto& [name, upTo] : tables) {
        QSqlQuery cut = exec(u"DELETE FROM `row_changes` WHERE `name` = ? AND `change_no` <= ? "
                             "ORDER BY `change_no` LIMIT %1"_s.arg(kTrimStep),
                             {name, upTo});
        more = more || cut.numRowsAffected() >= kTrimStep;
    }
    return more;
}

} // namespace shop::server
