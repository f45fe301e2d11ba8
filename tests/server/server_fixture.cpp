/*
 * Runs a real shop server in-process for tests and talks to it over HTTP. prepareBackend picks
 * SQLite in memory or a MariaDB database, and on MariaDB drops every table so this build's
 * migrations make the schema; it must run before start. start opens the database, builds a Service
 * whose clock reads m_now, and binds an HttpFrontend to a free local port; stop tears these down.
 * Requests go through m_net, and wait runs a local event loop until every reply finishes or 20 s
 * pass, turning each into a Reply. rows and write wrap get and post and fail the running test on a
 * bad answer.
 */
#include "server_fixture.h"

#include "read_pool.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace shop::server;

QJsonArray ServerFixture::Reply::array() const
{
    // A body that does not parse, or that is not an array, gives an empty array.
    return QJsonDocument::fromJson(body).array();
}

QJsonObject ServerFixture::Reply::object() const
{
    return QJsonDocument::fromJson(body).object();
}

QString ServerFixture::prepareBackend()
{
    m_mariadb = qEnvironmentVariable("SHOP_TEST_BACKEND") == u"mariadb"_s;
    if (!m_mariadb) {
        // A memory database is new at each open, so there is nothing to drop.
        m_location = u":memory:"_s;
        return {};
    }
    m_location = qEnvironmentVariable("SHOP_TEST_MYSQL_URL");
    if (m_location.isEmpty())
        return u"SHOP_TEST_MYSQL_URL is not set"_s;
    // Start from no tables at all, so the schema is made by this build's migrations.
    try {
        auto db = Database::open(m_location);
        QStringList tables;
        QSqlQuery q = db->exec(u"SHOW TABLES"_s);
        while (q.next())
            tables << q.value(0).toString();
        // All names are read before the first drop runs.
        for (const QString& t : tables)
            db->exec(u"DROP TABLE `"_s + t + u'`');
    } catch (const std::exception& e) {
        // Any exception from opening or querying becomes the skip reason instead of escaping
        // initTestCase.
        return u"cannot use the MariaDB test database: "_s + QString::fromUtf8(e.what());
    }
    return {};
}

void ServerFixture::emptyTables()
{
    QStringList tables;
    QSqlQuery q = m_db->exec(u"SHOW TABLES"_s);
    while (q.next())
        tables << q.value(0).toString();
    // The schema's own bookkeeping stays: its version, the table counters and the identity.
    const QStringList kept{u"schema_version"_s, u"table_versions"_s, u"table_inserts"_s,
                           u"database_identity"_s};
    for (const QString& t : tables)
        if (!kept.contains(t))
            m_db->exec(u"DELETE FROM `"_s + t + u'`');
}

void ServerFixture::start()
{
    // The clock is reset at each start, so a setNow from an earlier case does not carry over.
    m_now = kStartTime;
    m_db = Database::open(m_location);
    // MariaDB rows outlive the connection, so they are deleted here to give each case empty
    // tables.
    if (m_mariadb)
        emptyTables();
    Service::Options options;
    // The lambda reads m_now at every call, so setNow reaches the running service without a
    // restart.
    options.now = [this] { return m_now; };
    options.sms = m_sms;
    // Each start gets a new KeptAnswers, so nothing kept by an earlier service survives.
    m_kept = std::make_shared<KeptAnswers>();
    options.kept = m_kept;
    m_service = std::make_unique<Service>(*m_db, options);
    m_frontend = std::make_unique<HttpFrontend>(*m_service, m_limits);
    m_frontend->setReaders(2, serviceReaders(m_location, options));
    m_frontend->setBulkWriter(bulkWriter(m_location, options));
    // Port 0 lets the system choose a free port; a result of 0 means the bind failed.
    m_port = m_frontend->listen(QHostAddress::LocalHost, 0);
    QVERIFY2(m_port != 0, "the server did not bind");
}

void ServerFixture::stop()
{
    // The frontend goes first, then the service, then the database, because each was built on a
    // reference to the next.
    m_frontend.reset();
    m_service.reset();
    m_db.reset();
}

void ServerFixture::setSmsAccount(const QString& sid, const QString& token)
{
    m_sms = {sid, token};
    // Before start the account is only stored, and the next start uses it.
    if (m_db) { // restart the service with the new account
        stop();
        start();
    }
}

QUrl ServerFixture::url(const QString& path) const
{
    QUrl u;
    u.setScheme(u"http"_s);
    u.setHost(u"127.0.0.1"_s);
    u.setPort(m_port);
    u.setPath(path);
    return u;
}

QByteArray ServerFixture::formBody(const Pairs& form)
{
    QByteArray body;
    for (const auto& [key, value] : form) {
        // Example: {{"a","1"},{"b","x y"}} gives "a=1&b=x%20y".
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QList<ServerFixture::Reply> ServerFixture::wait(const QList<QNetworkReply*>& replies)
{
    QEventLoop loop;
    // With no replies, pending is 0 and the loop never runs.
    int pending = int(replies.size());
    for (QNetworkReply* r : replies)
        QObject::connect(r, &QNetworkReply::finished, &loop, [&] {
            // pending is captured by reference and shared by every connection; the last reply to
            // finish quits the loop.
            if (--pending == 0)
                loop.quit();
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (pending > 0)
        loop.exec();
    QList<Reply> out;
    for (QNetworkReply* r : replies) {
        // qFail marks the test failed but does not return, so the unfinished reply is still read
        // into the list.
        if (!r->isFinished())
            QTest::qFail("no answer within 20 s", __FILE__, __LINE__);
        out.append({r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    r->rawHeader("Content-Type"), r->readAll(), r->rawHeader("ETag"),
                    r->rawHeaderPairs()});
        // Each reply is deleted once control returns to an event loop, after its contents were
        // copied.
        r->deleteLater();
    }
    return out;
}

ServerFixture::Reply ServerFixture::send(const QByteArray& method, const QString& path,
                                         const QByteArray& body, const QByteArray& contentType,
                                         const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest request(url(path));
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return wait({m_net.sendCustomRequest(request, method, body)}).first();
}

ServerFixture::Reply ServerFixture::get(const QString& path)
{
    return send("GET", path);
}

ServerFixture::Reply ServerFixture::post(const QString& path, const Pairs& form)
{
    return send("POST", path, formBody(form), "application/x-www-form-urlencoded");
}

QList<ServerFixture::Reply> ServerFixture::postAll(const QString& path, const QList<Pairs>& forms)
{
    QList<QNetworkReply*> replies;
    for (const Pairs& form : forms) {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          u"application/x-www-form-urlencoded"_s);
        // Every post is issued before waiting, so the server receives them concurrently.
        replies << m_net.post(request, formBody(form));
    }
    return wait(replies);
}

QJsonArray ServerFixture::rows(const QString& endpoint)
{
    const Reply r = get(u"/torvane/"_s + endpoint);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    // A non-200 status or a body that is not an array fails the test; the returned array is then
    // empty.
    if (r.status != 200 || !doc.isArray())
        QTest::qFail(qPrintable(endpoint + u" did not answer a JSON array: "_s +
                                QString::fromUtf8(r.body.left(300))),
                     __FILE__, __LINE__);
    return doc.array();
}

void ServerFixture::write(const QString& endpoint, const Pairs& form)
{
    const Reply r = post(u"/torvane/"_s + endpoint, form);
    if (r.status != 200)
        QTest::qFail(
            qPrintable(endpoint + u" answered %1: "_s.arg(r.status) + QString::fromUtf8(r.body)),
            __FILE__, __LINE__);
}

// A missing or non-string value gives an empty string, so the list keeps one entry per row.
QStringList column(const QJsonArray& rows, const QString& key)
{
    QStringList out;
    for (const QJsonValue& row : rows)
        out << row.toObject().value(key).toString();
    return out;
}

QJsonObject rowWhere(const QJsonArray& rows, const QString& key, const QString& value)
{
    for (const QJsonValue& row : rows)
        if (row.toObject().value(key).toString() == value)
            return row.toObject();
    return {};
}

ServerFixture::Pairs withChanges(ServerFixture::Pairs form, const ServerFixture::Pairs& changes)
{
    for (const auto& change : changes) {
        // Example: form {{a,1},{b,2}} with changes {{b,9},{c,3}} gives {{a,1},{b,9},{c,3}}; only
        // the first pair with the key is replaced.
        auto it = std::find_if(form.begin(), form.end(),
                               [&](const auto& pair) { return pair.first == change.first; });
        if (it != form.end())
            it->second = change.second;
        else
            form.append(change);
    }
    return form;
}
