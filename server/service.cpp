#include "service.h"

#include "cloud_store.h"
#include "database.h"
#include "form.h"
#include "http_error.h"
#include "idempotency.h"
#include "json_rows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

Q_LOGGING_CATEGORY(lcServer, "shop.server")

const QString kTorvane = u"/torvane/"_s;

// Each imitated API answers errors in its own shape.
Response errorResponse(const Request& request, const HttpError& e)
{
    QJsonObject body;
    if (CloudStore::handles(request.path)) {
        static const QHash<int, QString> statusNames{{400, u"INVALID_ARGUMENT"_s},
                                                     {404, u"NOT_FOUND"_s},
                                                     {405, u"UNIMPLEMENTED"_s},
                                                     {415, u"INVALID_ARGUMENT"_s},
                                                     {500, u"INTERNAL"_s}};
        body = {
            {u"error"_s, QJsonObject{{u"code"_s, e.status()},
                                     {u"message"_s, e.message()},
                                     {u"status"_s, statusNames.value(e.status(), u"UNKNOWN"_s)}}}};
    } else if (SmsSink::handles(request.path)) {
        const int code = e.code() ? e.code() : e.status();
        body = {{u"code"_s, code},
                {u"message"_s, e.message()},
                {u"more_info"_s, u"https://www.twilio.com/docs/errors/%1"_s.arg(code)},
                {u"status"_s, e.status()}};
    } else {
        body = {{u"error"_s, e.message()}};
    }
    return Response::json(QJsonDocument(body).toJson(QJsonDocument::Compact), e.status());
}

} // namespace

Service::Service(Database& db, Options options)
    : m_kept(options.kept ? options.kept : std::make_shared<KeptAnswers>()),
      m_context{db, std::move(options.now), m_kept.get(), nullptr, {}, false, false, {}, {}, {}, {},
                {}},
      m_sms(std::move(options.sms))
{
}

Response Service::handle(const Request& request)
{
    try {
        if (m_context.db.lost())
            m_context.db.reconnect();
        try {
            return dispatchAgainOnConflict(request);
        } catch (const ConnectionLost& lost) {
            // The database hung up (its idle timeout, a restart, a kill). Nothing was stored
            // unless it went during the commit itself; then only a write with an idempotency
            // key may be repeated, as its key tells whether it was stored.
            m_context.db.reconnect();
            if (lost.atCommit() && request.header("idempotency-key").isEmpty())
                throw;
            qCInfo(lcServer).noquote() << "reconnected to the database";
            return dispatchAgainOnConflict(request);
        }
    } catch (const HttpError& e) {
        if (e.status() >= 500)
            qCWarning(lcServer).noquote()
                << request.method << request.path << "failed:" << e.message();
        return errorResponse(request, e);
    } catch (const std::exception& e) {
        qCWarning(lcServer).noquote() << request.method << request.path << "failed:" << e.what();
        return errorResponse(request, HttpError(500, u"internal error"_s));
    }
}

Response Service::dispatchAgainOnConflict(const Request& request)
{
    // A write undone to end a deadlock stored nothing; run again, it waits for the other
    // write's locks instead (the other one keeps going).
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return dispatch(request);
        } catch (const WriteConflict&) {
            if (attempt == kAttempts)
                throw;
        }
    }
}

Response Service::dispatch(const Request& request)
{
    if (request.path.startsWith(kTorvane))
        return torvane(request);
    const bool cloud = CloudStore::handles(request.path);
    if (!cloud && !SmsSink::handles(request.path))
        throw HttpError::notFound(u"no such endpoint: "_s + request.path);
    if (request.method == "GET")
        return cloud ? CloudStore::handle(m_context, request)
                     : SmsSink::handle(m_context, m_sms, request);
    Transaction tx(m_context.db);
    Response response =
        cloud ? CloudStore::handle(m_context, request) : SmsSink::handle(m_context, m_sms, request);
    tx.commit();
    return response;
}

Response Service::torvane(const Request& request)
{
    const QString name = request.path.mid(kTorvane.size());
    const Endpoints::Endpoint* endpoint = m_endpoints.find(name);
    if (!endpoint)
        throw HttpError::notFound(u"no such endpoint: "_s + request.path);
    const QByteArray allowed = endpoint->read ? "GET" : "POST";
    if (request.method != allowed) {
        Response r = errorResponse(
            request, HttpError(405, u"%1 takes %2 only"_s.arg(name, QString::fromLatin1(allowed))));
        r.headers.append({"Allow", allowed});
        return r;
    }
    if (endpoint->read)
        return answerRead(m_context, *endpoint, request);

    // The body and its required keys are checked before the transaction opens; handlers check
    // their id keys before their first statement.
    const Form form = Form::parse(request);
    form.require(endpoint->required);
    const auto key = IdempotencyKey::of(request, name);
    Transaction tx(m_context.db);
    if (key && !key->claim(m_context.db, m_context.now().toString(u"yyyy-MM-dd HH:mm:ss")))
        return Response::json("{}"); // already stored: answered as the first time
    endpoint->write(m_context, form);
    tx.commit();
    if (key)
        forgetOldKeys();
    return Response::json("{}");
}

void Service::forgetOldKeys()
{
    const QDateTime now = m_context.now();
    if (m_keysForgotten.isValid() && m_keysForgotten <= now && m_keysForgotten.secsTo(now) < 3600)
        return;
    constexpr int kStep = 2000;
    const QString before = now.addDays(-IdempotencyKey::kKeptDays).toString(u"yyyy-MM-dd HH:mm:ss");
    try {
        Transaction tx(m_context.db);
        const bool more = IdempotencyKey::forgetOlder(m_context.db, before, kStep);
        tx.commit();
        m_keysForgotten = more ? QDateTime() : now;
    } catch (const HttpError& e) {
        // The write is stored and answered all the same; the next write tries again.
        qCWarning(lcServer).noquote() << "old write keys not forgotten:" << e.message();
    }
}

} // namespace shop::server
