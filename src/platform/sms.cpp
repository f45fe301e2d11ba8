/*
 * Sends a text message through an HTTP messaging API. send() checks three outside settings, has
 * the auth token read asynchronously, then post() sends a form with basic authorization and turns
 * the reply into a message id or an error. Every failure is logged and reaches done only while the
 * asking object still exists. Details from the provider have the account and token replaced before
 * they go into an error.
 */
#include "platform/sms.h"

#include "platform/credentials.h"
#include "records/localserver.h"
#include "settings/outsidesettings.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcSms, "shop.sms")

constexpr int kTransferTimeoutMs = 30000;

// "localhost" or a loopback address (127.0.0.0/8, ::1); a name is never resolved here.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

struct Account {
    QUrl url;
    QString account;
    QString from;
};

Result<Account> accountSettings()
{
    // All three must be non-empty; the first empty one is named in the error by its environment
    // name.
    for (const Outside which : {Outside::SmsHost, Outside::SmsAccount, Outside::SmsFrom}) {
        if (outsideValue(which).isEmpty())
            return Failure{QStringLiteral("%1 is not set").arg(outsideEnvName(which))};
    }
    const QString account = outsideValue(Outside::SmsAccount);
    const Result<QUrl> url = SmsClient::messagesUrl(outsideValue(Outside::SmsHost), account);
    if (!url)
        return Failure{url.error()};
    return Account{url.value(), account, outsideValue(Outside::SmsFrom)};
}

// Provider texts are free text: make sure no credential can travel through them.
QString scrubbed(QString text, const QString& account, const QString& token)
{
    // Empty values are skipped; every occurrence of the others becomes three asterisks, the token
    // replaced first.
    if (!token.isEmpty())
        text.replace(token, QStringLiteral("***"));
    if (!account.isEmpty())
        text.replace(account, QStringLiteral("***"));
    return text;
}

void fail(QObject* context, const SmsClient::SendCallback& done, const QString& error)
{
    qCWarning(lcSms).noquote() << "SMS not sent:" << error;
    // The failure arrives on a later turn of the event loop, so done never runs inside send()
    // itself; nothing runs when context is null or done is empty.
    if (context && done)
        QTimer::singleShot(0, context, [done, error] { done(Failure{error}); });
}

void post(const Account& settings, const QString& token, const QString& to, const QString& body,
          QPointer<QObject> waiting, SmsClient::SendCallback done)
{
    QNetworkRequest request(settings.url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The Authorization header must not follow a redirect to another place.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Authorization", SmsClient::basicAuthorization(settings.account, token));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    const QByteArray form = LocalServer::formBody({{QStringLiteral("From"), settings.from},
                                                   {QStringLiteral("To"), to},
                                                   {QStringLiteral("Body"), body}});
    QNetworkReply* reply = LocalServer::network().post(request, form);
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, waiting, done = std::move(done), account = settings.account, token] {
            // deleteLater lets the reading below go on; the reply is freed once control returns to
            // the event loop.
            reply->deleteLater();
            const QVariant statusAttribute =
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status attribute means no HTTP answer arrived, for example a refused connection
            // or the transfer timeout; 0 marks that case.
            const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
            const QByteArray answer = reply->readAll();
            // Only 201 counts as sent; the message id is the "sid" field of the JSON body, an
            // empty string when the body or field is missing.
            if (status == 201) {
                if (waiting && done)
                    done(QJsonDocument::fromJson(answer).object().value(u"sid").toString());
                return;
            }
            QString error;
            if (status == 0) {
                // The error string names the URL, which holds the account id: the code only.
                error = QStringLiteral("no answer from the SMS provider (%1)")
                            .arg(QLatin1String(
                                QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(
                                    reply->error())));
            } else {
                // For example, a 400 with a body holding code 123 and a message gives "the SMS
                // provider answered status 400, code 123, message ..., more_info " followed by
                // whatever more_info holds.
                error = QStringLiteral("the SMS provider answered status %1").arg(status);
                const QString details = SmsClient::describeError(answer);
                if (!details.isEmpty())
                    error += u", " + scrubbed(details, account, token);
            }
            qCWarning(lcSms).noquote() << "SMS not sent:" << error;
            if (waiting && done)
                done(Failure{error});
        });
}

} // namespace

Result<QUrl> SmsClient::messagesUrl(const QString& host, const QString& account)
{
    // StrictMode refuses malformed input rather than repairing it; only an http or https URL with
    // a host goes on.
    QUrl url(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{QStringLiteral("the SMS host is not a valid http URL")};
    // The token travels in every request: only over TLS, except to a stand-in on this machine.
    if (url.scheme() == u"http" && !isLoopbackHost(url.host()))
        return Failure{QStringLiteral("the SMS host must be an https URL")};
    // These characters would end or split the path segment, so refusing them keeps the id a single
    // segment.
    if (account.isEmpty() || account.contains(u'/') || account.contains(u'?') ||
        account.contains(u'#'))
        return Failure{QStringLiteral("the SMS account id is not a valid id")};
    QString path = url.path();
    // Trailing slashes are dropped so the fixed messages path joins with a single slash; a host
    // path "/base/" becomes "/base" before the account path is added.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/2010-04-01/Accounts/" + account + u"/Messages.json", QUrl::DecodedMode);
    // Any query or fragment given in the host setting is dropped.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QByteArray SmsClient::basicAuthorization(const QString& account, const QString& token)
{
    // The HTTP basic scheme: base64 of the UTF-8 text "account:token"; account "a" and token "b"
    // give "Basic YTpi".
    return "Basic " + QString(account + u':' + token).toUtf8().toBase64();
}

QString SmsClient::describeError(const QByteArray& answer)
{
    const QJsonObject error = QJsonDocument::fromJson(answer).object();
    // Empty when the body is not a JSON object or has none of the three fields; when only some are
    // present, the missing ones read as empty strings.
    if (!error.contains(u"code") && !error.contains(u"message") && !error.contains(u"more_info"))
        return {};
    const QJsonValue code = error.value(u"code");
    // A numeric code is printed as an integer, so 1234567 stays 1234567 rather than becoming
    // 1.23457e+06.
    const QString codeText = code.isDouble() ? QString::number(code.toInteger()) : code.toString();
    return QStringLiteral("code %1, message %2, more_info %3")
        .arg(codeText, error.value(u"message").toString(), error.value(u"more_info").toString());
}

void SmsClient::send(const QString& to, const QString& body, QObject* context, SendCallback done)
{
    Q_ASSERT(context);
    const Result<Account> settings = accountSettings();
    // Settings are checked before anything else, so a missing or invalid setting fails without the
    // token ever being read.
    if (!settings)
        return fail(context, done, settings.error());
    // The message goes out even when the asking screen is gone by the time the token is
    // read: the token read is tied to the network manager, only the answer to the screen.
    QPointer<QObject> waiting(context);
    readSmsAuthToken(&LocalServer::network(),
                     [settings = settings.value(), to, body, waiting,
                      done = std::move(done)](const Result<QString>& token) {
                         // A failed token read ends through fail, on a later turn of the event
                         // loop, and only while the asking object exists.
                         if (!token)
                             return fail(waiting, done, token.error());
                         post(settings, token.value(), to, body, waiting, done);
                     });
}

} // namespace shop
