#pragma once

#include "http_error.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>
#include <stdexcept>

namespace shop::server {

enum class Dialect { Sqlite, MySql };

// Raised when the database cannot be opened or is unfit for this program (e.g. newer schema).
class StartupError : public std::runtime_error
{
public:
    explicit StartupError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The database connection went away (the server's idle timeout, a restart, a killed
// connection). Answered 503 if it cannot be mended; Service reconnects and retries once.
class ConnectionLost : public HttpError
{
public:
    explicit ConnectionLost(bool atCommit = false)
        : HttpError(503, QStringLiteral("the database connection was lost; try again")),
          m_atCommit(atCommit)
    {
    }
    // Lost while committing: the write may or may not have been stored.
    bool atCommit() const { return m_atCommit; }

private:
    bool m_atCommit;
};

// MySQL chose this write's transaction to undo, to end a deadlock with another writer's (a
// line edited while a bulk write on the same product runs on the bulk writer). Nothing of it
// was stored: Service runs it again.
class WriteConflict : public HttpError
{
public:
    WriteConflict()
        : HttpError(503, QStringLiteral("the database was busy with another write; try again"))
    {
    }
};

// One connection, used only from the thread that opened it.
class Database
{
public:
    // `location` is "mysql://user@host:port/name" (password from SHOP_DB_PASSWORD) or a SQLite
    // file path (":memory:" for a private in-memory database). Creates or upgrades the schema.
    // A SQLite file is created readable by its owner only, and kept in WAL mode so that
    // readers on other connections never wait for a write.
    static std::unique_ptr<Database> open(const QString& location);
    // A second connection for reads only, to a database open() has prepared.
    static std::unique_ptr<Database> openReader(const QString& location);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Dialect dialect() const { return m_dialect; }
    QSqlDatabase connection() const { return QSqlDatabase::database(m_name, false); }

    // Prepares, binds every value positionally and runs `sql`. Throws HttpError 500 on any
    // failure. Values are only ever passed here, never spliced into `sql`.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;
    // Same, for a forward-only read of many rows.
    QSqlQuery select(const QString& sql, const QVariantList& values = {}) const;
    qint64 lastInsertId(const QSqlQuery& query) const;

    // SQLite file: closes the connection, so that the file can be replaced; reopen() then opens
    // the file found at the same path, prepared as open() prepares a file (log mode, schema).
    // Throws StartupError when it cannot.
    void close();
    void reopen();

    // After a ConnectionLost: opens the connection again. Throws ConnectionLost if it cannot.
    void reconnect();
    // SQLite: copies the committed pages of the write-ahead log into the database file without
    // waiting for anyone, then cuts the log back to nothing if no reader uses it. False when
    // part of it could not be copied or cut yet (a reader still needs it, or the database is
    // busy); always true on MySQL.
    bool checkpoint() const;
    bool lost() const { return m_lost; }
    // MySQL: drops the changes the change log no longer needs to keep (see schema.cpp), in
    // small steps on this thread's event loop once the write that made them is committed, so
    // that neither a bulk write nor a sale behind it pays for the trim. Nothing on SQLite,
    // whose triggers trim as they log.
    void changesCommitted();
    // Throws ConnectionLost when `error` says the connection is gone, remembering it.
    void checkLost(const class QSqlError& error, bool atCommit = false) const;

private:
    friend class Transaction;
    Database(QString name, Dialect dialect);
    static QString addConnection(const QString& location, bool mysql);
    // SQLite file: the write-ahead log and its size limit, for open() and reopen() alike.
    void prepareLog();
    // MySQL writer: the session's isolation (see database.cpp), after every (re)connection.
    void prepareWriterSession();
    // One step of the trim changesCommitted() asks for; true when more is left.
    bool trimChangeLogStep();
    QString m_name;
    Dialect m_dialect;
    // A read connection (openReader()): its transactions are snapshots, never writes.
    bool m_reader = false;
    mutable bool m_lost = false;
    bool m_trimPending = false;
    std::unique_ptr<QObject> m_trimContext; // the trim's steps are queued to it
    QElapsedTimer m_sinceTrimLook;          // since the last look at the log's depth
};

// The one transaction of a write: committed by commit(), rolled back if it goes out of scope
// first (an exception on the way), so a failed write leaves nothing behind. On SQLite a write
// takes the write lock as it begins (BEGIN IMMEDIATE): a transaction that read first could not
// take it later while the log folder holds it (SQLite answers busy at once instead of waiting),
// and the write would be refused. On a read connection it is a snapshot of its reads.
class Transaction
{
public:
    explicit Transaction(const Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    const Database& m_owner;
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace shop::server
