#pragma once

#include "database.h"
#include "http_frontend.h"
#include "service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <memory>

// A real shop server on 127.0.0.1 port 0, on a clean database for every test case, with a
// settable clock. The backend comes from SHOP_TEST_BACKEND: "sqlite" (default, in memory) or
// "mariadb" (the database named by SHOP_TEST_MYSQL_URL; tables are emptied between cases).
class ServerFixture
{
public:
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QByteArray etag;
        QList<QPair<QByteArray, QByteArray>> headers = {};
        QByteArray header(QByteArrayView name) const
        {
            for (const auto& [key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        }
        QJsonArray array() const;
        QJsonObject object() const;
    };
    using Pairs = QList<QPair<QString, QString>>;

    // Call from initTestCase(); returns a reason to skip, or an empty string.
    QString prepareBackend();
    // Call from init() and cleanup().
    void start();
    void stop();

    // Serve from this SQLite file instead of memory (no effect on MariaDB); before start().
    // A database other than memory gets its whole-list reads served by read workers.
    void useSqliteFile(const QString& path)
    {
        if (!m_mariadb)
            m_location = path;
    }
    // The front's limits; before start().
    void setLimits(const shop::server::HttpFrontend::Limits& limits) { m_limits = limits; }
    shop::server::HttpFrontend& frontend() { return *m_frontend; }
    quint16 port() const { return m_port; }

    bool mariadb() const { return m_mariadb; }
    QString databaseLocation() const { return m_location; }
    shop::server::Database& db() { return *m_db; }
    // The whole-list answers the running service keeps.
    shop::server::KeptAnswers& kept() { return *m_kept; }
    QUrl url(const QString& path) const;

    // The server's clock: 2026-03-15 10:20:30 at the start of every case, unless changed.
    void setNow(const QDateTime& now) { m_now = now; }
    QDateTime now() const { return m_now; }
    void setSmsAccount(const QString& sid, const QString& token);

    Reply get(const QString& path);
    Reply post(const QString& path, const Pairs& form);
    Reply send(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const QByteArray& contentType = {},
               const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Sends every post at once and waits for all the answers.
    QList<Reply> postAll(const QString& path, const QList<Pairs>& forms);

    // GET /torvane/<endpoint> as rows; a failed or non-array answer fails the current test.
    QJsonArray rows(const QString& endpoint);
    // POST /torvane/<endpoint>; a status other than 200 fails the current test.
    void write(const QString& endpoint, const Pairs& form);

    static QByteArray formBody(const Pairs& form);

private:
    QList<Reply> wait(const QList<class QNetworkReply*>& replies);
    void emptyTables();

    bool m_mariadb = false;
    QString m_location;
    std::unique_ptr<shop::server::Database> m_db;
    std::unique_ptr<shop::server::Service> m_service;
    std::shared_ptr<shop::server::KeptAnswers> m_kept;
    std::unique_ptr<shop::server::HttpFrontend> m_frontend;
    quint16 m_port = 0;
    shop::server::HttpFrontend::Limits m_limits;
    static inline const QDateTime kStartTime{QDate(2026, 3, 15), QTime(10, 20, 30)};
    QDateTime m_now = kStartTime;
    shop::server::SmsAccount m_sms;
    QNetworkAccessManager m_net;
};

// The values of `key` over `rows`, in order.
QStringList column(const QJsonArray& rows, const QString& key);
// The first of `rows` whose `key` is `value`; empty when none is.
QJsonObject rowWhere(const QJsonArray& rows, const QString& key, const QString& value);
// `form` with each of `changes` in place of the value of its key, or added after the others.
ServerFixture::Pairs withChanges(ServerFixture::Pairs form, const ServerFixture::Pairs& changes);
