#include "records/localserver.h"

#include "settings/outsidesettings.h"
#include "records/rowdecoder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace shop {
namespace {

int statusOf(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// Runs failed(error) on the next turn of the event loop, if context still lives then.
template <class Callback> void failLater(QObject* context, Callback done, const QString& error)
{
    QTimer::singleShot(0, context, [done = std::move(done), error] { done(error); });
}

// Starts the request; the reply deletes itself after finishing, and onFinished runs only if
// context is still alive then.
template <class OnFinished>
void whenFinished(QNetworkReply* reply, QObject* context, OnFinished onFinished)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, onFinished = std::move(onFinished)] { onFinished(reply); });
}

} // namespace

QNetworkAccessManager& LocalServer::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

Result<QUrl> LocalServer::scriptUrl(const QString& script)
{
    const QString base = outsideValue(Outside::ServerUrl);
    if (base.isEmpty())
        return Failure{QStringLiteral("the local server address is not set (%1)")
                           .arg(outsideEnvName(Outside::ServerUrl))};
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{QStringLiteral("the local server address is not a valid http URL")};
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/torvane/" + script);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QByteArray LocalServer::formBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += key.toUtf8().toPercentEncoding();
        body += '=';
        body += value.toUtf8().toPercentEncoding();
    }
    return body;
}

void LocalServer::readRaw(const QString& script, QObject* context, RawCallback done)
{
    Q_ASSERT(context);
    const Result<QUrl> url = scriptUrl(script);
    if (!url) {
        failLater(
            context,
            [done](const QString& error) {
                done(ReadAnswer{0, {}, {}, error});
            },
            url.error());
        return;
    }
    QNetworkRequest request(url.value());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network().get(request);
    whenFinished(reply, context, [done = std::move(done)](QNetworkReply* reply) {
        ReadAnswer answer;
        answer.status = statusOf(reply);
        if (answer.status == 0) {
            answer.error = reply->errorString();
        } else {
            answer.body = reply->readAll();
            answer.charset = charsetOf(reply->rawHeader("Content-Type"));
        }
        done(answer);
    });
}

void LocalServer::read(const QString& script, QObject* context, ReadCallback done)
{
    readRaw(script, context, [done = std::move(done)](const ReadAnswer& answer) {
        ReadResult result;
        result.status = answer.status;
        if (!answer.error.isEmpty()) {
            result.error = answer.error;
        } else {
            Result<QList<ServerRow>> rows = decodeRows(answer.body, answer.charset);
            if (rows)
                result.rows = std::move(rows).value();
            else
                result.error = rows.error();
        }
        done(result);
    });
}

void LocalServer::write(const QString& script, const FormFields& fields, QObject* context,
                        WriteCallback done)
{
    Q_ASSERT(context);
    const Result<QUrl> url = scriptUrl(script);
    if (!url) {
        failLater(
            context,
            [done](const QString& error) {
                done(WriteResult{false, 0, error});
            },
            url.error());
        return;
    }
    QNetworkRequest request(url.value());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    QNetworkReply* reply = network().post(request, formBody(fields));
    whenFinished(reply, context, [done = std::move(done)](QNetworkReply* reply) {
        WriteResult result;
        result.status = statusOf(reply);
        if (result.status == 0)
            result.error = reply->errorString();
        else if (result.status >= 400)
            result.error = QStringLiteral("the server answered status %1").arg(result.status);
        else if (reply->error() != QNetworkReply::NoError)
            result.error = reply->errorString();
        result.ok = result.error.isEmpty();
        done(result);
    });
}

} // namespace shop
