#include "database.h"

#include "http_error.h"
#include "schema.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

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

// Prepares, binds and runs; any failure is a database error.
void run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        throw HttpError::database(query.lastError().text());
    bindAll(query, values);
    if (!query.exec())
        throw HttpError::database(query.lastError().text());
}

} // namespace

std::unique_ptr<Database> Database::open(const QString& location)
{
    const bool mysql = location.startsWith(u"mysql://"_s);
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
    std::unique_ptr<Database> database(
        new Database(name, mysql ? Dialect::MySql : Dialect::Sqlite));
    migrate(*database);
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
    run(query, sql, values);
    return query;
}

QSqlQuery Database::select(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    run(query, sql, values);
    return query;
}

qint64 Database::lastInsertId(const QSqlQuery& query) const
{
    const QVariant id = query.lastInsertId();
    if (!id.isValid())
        throw HttpError::database(u"the database gave no id for the new row"_s);
    return id.toLongLong();
}

Transaction::Transaction(const Database& db) : m_db(db.connection())
{
    if (!m_db.transaction())
        throw HttpError::database(m_db.lastError().text());
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit())
        throw HttpError::database(m_db.lastError().text());
    m_done = true;
}

} // namespace shop::server
