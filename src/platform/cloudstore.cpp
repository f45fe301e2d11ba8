/*
 * Talks to a document store's REST API through the shared network manager. Each public operation
 * first checks its path segments, then builds the URL from the outside-settings project and
 * endpoint through documentsUrl. It then hands a verb, a body and a decoder to send. When the
 * reply finishes, send turns a transport error, a status of 400 or above, or a decoder failure
 * into a logged Failure. Errors found before sending go through failAtOnce, which posts the
 * callback to the next event-loop turn, so `done` never runs inside the call. The callback runs
 * only while the context object still lives.
 */
#include "platform/cloudstore.h"

#include "records/localserver.h"
#include "settings/outsidesettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcCloud, "shop.cloud")

constexpr int kTransferTimeoutMs = 30000;

// A collection name or a document id: one path segment.
bool isSegment(const QString& text)
{
    // The value becomes one URL path segment. A slash, "." or ".." would change the path. For
    // example, "sales" passes, while "" and "a/b" fail.
    return !text.isEmpty() && !text.contains(u'/') && text != u"." && text != u"..";
}

// Field paths other than plain identifiers are quoted with back-ticks.
QString fieldPath(const QString& name)
{
    // For example, "total" stays as it is, while "prix-unit" becomes `prix-unit`.
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch())
        return name;
    QString quoted = name;
    // Backslashes are doubled first. Otherwise the backslashes added before back-ticks would be
    // doubled as well.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'`', QStringLiteral("\\`"));
    return u'`' + quoted + u'`';
}

QJsonObject equalityFilter(const QString& field, const QString& value)
{
    // Only a string value is sent in the filter, whatever type the field has.
    return {{QStringLiteral("fieldFilter"),
             QJsonObject{
                 {QStringLiteral("field"),
                  QJsonObject{{QStringLiteral("fieldPath"), fieldPath(field)}}},
                 {QStringLiteral("op"), QStringLiteral("EQUAL")},
                 {QStringLiteral("value"), QJsonObject{{QStringLiteral("stringValue"), value}}}}}};
}

QString lastSegment(const QString& path)
{
    // For example, ".../documents/sales/abc" gives "abc". A path with no slash is returned whole.
    return path.section(u'/', -1);
}

// One typed value of the REST API into a QVariant; false when the kind is not one we read.
bool decodeValue(const QJsonObject& typed, QVariant* out)
{
    // Integers and doubles may arrive as JSON strings or as numbers, and both forms are read. For
    // example, "42" gives 42, while "4x" returns false and the field is dropped.
    if (typed.contains(u"stringValue")) {
        *out = typed.value(u"stringValue").toString();
    } else if (typed.contains(u"integerValue")) {
        const QJsonValue v = typed.value(u"integerValue");
        bool ok = true;
        const qint64 n = v.isString() ? v.toString().toLongLong(&ok) : v.toInteger();
        if (!ok)
            return false;
        *out = n;
    } else if (typed.contains(u"doubleValue")) {
        const QJsonValue v = typed.value(u"doubleValue");
        bool ok = true;
        const double d = v.isString() ? v.toString().toDouble(&ok) : v.toDouble();
        if (!ok)
            return false;
        *out = d;
    } else if (typed.contains(u"booleanValue")) {
        *out = typed.value(u"booleanValue").toBool();
    } else if (typed.contains(u"timestampValue")) {
        // A timestamp is kept in UTC. A text that does not parse drops the field instead of
        // failing the record.
        const QDateTime when =
            QDateTime::fromString(typed.value(u"timestampValue").toString(), Qt::ISODateWithMs);
        if (!when.isValid())
            return false;
        *out = when.toUTC();
    } else if (typed.contains(u"nullValue")) {
        *out = QVariant();
    } else {
        // Any kind not handled above drops the field in decodeDocument; the record is still
        // returned.
        return false;
    }
    return true;
}

CloudRecord decodeDocument(const QJsonObject& document)
{
    CloudRecord record;
    // The id is the last segment of the document's full name.
    record.id = lastSegment(document.value(u"name").toString());
    const QJsonObject fields = document.value(u"fields").toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QVariant value;
        if (decodeValue(it.value().toObject(), &value))
            record.fields.insert(it.key(), value);
    }
    return record;
}

int statusOf(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 means no HTTP answer arrived, and send treats it as a transport failure.
    return status.isValid() ? status.toInt() : 0;
}

// Writes the failure to the console and, if the context still lives, hands it on next turn.
template <class T>
void failAtOnce(QObject* context, const std::function<void(const Result<T>&)>& done,
                const QString& what, const QString& error)
{
    // The warning is logged at once. The single-shot is bound to the context, so it is dropped if
    // the context dies before the next turn.
    qCWarning(lcCloud).noquote() << what << "failed:" << error;
    if (context && done)
        QTimer::singleShot(0, context, [done, error] { done(Failure{error}); });
}

// Sends one request; the answer's body reaches decode() when the status is below 400. Errors
// are written to the console whether or not anybody still waits for the answer.
template <class T>
void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, QObject* context,
          std::function<void(const Result<T>&)> done, const QString& what,
          std::function<Result<T>(const QByteArray&)> decode)
{
    // The transfer times out after 30 seconds. The cache is bypassed so every call reaches the
    // store.
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Only a request with a body gets a content type, so a DELETE sends none.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
    QNetworkReply* reply = LocalServer::network().sendCustomRequest(request, verb, body);
    // The connection's context is the reply, not `context`, so failures are logged even after the
    // waiter is gone. The QPointer is checked before calling `done`.
    QPointer<QObject> waiting(context);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, waiting, done = std::move(done), what, decode = std::move(decode)] {
                         // Deletion is deferred, so the reply can still be read below.
                         reply->deleteLater();
                         const int status = statusOf(reply);
                         const QByteArray answer = reply->readAll();
                         QString error;
                         // Result has to start as some value. Every path below either assigns it
                         // or sets `error`, and a set `error` replaces it with that message.
                         Result<T> result = Failure{};
                         if (status == 0) {
                             error = reply->errorString();
                         } else if (status >= 400) {
                             const QString words = CloudStore::decodeError(answer);
                             error = QStringLiteral("the store answered status %1").arg(status);
                             if (!words.isEmpty())
                                 error += QStringLiteral(" (%1)").arg(words);
                         } else {
                             // Only statuses 1 to 399 reach the decoder.
                             result = decode(answer);
                             if (!result)
                                 error = result.error();
                         }
                         if (!error.isEmpty()) {
                             qCWarning(lcCloud).noquote() << what << "failed:" << error;
                             result = Failure{error};
                         }
                         if (waiting && done)
                             done(result);
                     });
}

} // namespace

// Checks only that the settings form a valid URL; no request is sent.
bool CloudStore::initialise()
{
    const Result<QUrl> url = documentsUrl(QString());
    if (!url) {
        qCWarning(lcCloud).noquote() << "cloud store not available:" << url.error();
        return false;
    }
    return true;
}

Result<QUrl> CloudStore::documentsUrl(const QString& suffix)
{
    const QString project = outsideValue(Outside::CloudProject);
    if (project.isEmpty())
        return Failure{QStringLiteral("the cloud project id is not set (%1)")
                           .arg(outsideEnvName(Outside::CloudProject))};
    // "?" and "#" are rejected because they would end the path inside the URL.
    if (!isSegment(project) || project.contains(u'?') || project.contains(u'#'))
        return Failure{QStringLiteral("the cloud project id is not a valid id")};
    const QString endpoint = outsideValue(Outside::CloudEndpoint);
    if (endpoint.isEmpty())
        return Failure{QStringLiteral("the cloud endpoint is not set (%1)")
                           .arg(outsideEnvName(Outside::CloudEndpoint))};
    QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{QStringLiteral("the cloud endpoint is not a valid http URL")};
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    // The path is set in DecodedMode, so the project id and suffix are taken as literal
    // characters.
    url.setPath(path + u"/v1/projects/" + project + u"/databases/(default)/documents" + suffix,
                QUrl::DecodedMode);
    // Any query or fragment given in the endpoint is dropped.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QByteArray CloudStore::queryBody(const QString& collection, const CloudFilters& filters)
{
    QJsonObject query{{QStringLiteral("from"),
                       QJsonArray{QJsonObject{{QStringLiteral("collectionId"), collection}}}}};
    // With no filters the query has no "where" and returns the whole collection. One filter is
    // used directly, and several are joined with AND.
    if (filters.size() == 1) {
        query.insert(QStringLiteral("where"),
                     equalityFilter(filters.first().first, filters.first().second));
    } else if (filters.size() > 1) {
        QJsonArray all;
        for (const auto& [field, value] : filters)
            all.append(equalityFilter(field, value));
        query.insert(QStringLiteral("where"),
                     QJsonObject{{QStringLiteral("compositeFilter"),
                                  QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")},
                                              {QStringLiteral("filters"), all}}}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("structuredQuery"), query}})
        .toJson(QJsonDocument::Compact);
}

// The new document's id is the last segment of the name the store assigned. A non-object answer
// also yields no name and fails here.
Result<QString> CloudStore::decodeCreated(const QByteArray& answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    const QString name = doc.object().value(u"name").toString();
    if (!doc.isObject() || name.isEmpty())
        return Failure{QStringLiteral("the store's answer names no document")};
    return lastSegment(name);
}

Result<QList<CloudRecord>> CloudStore::decodeQuery(const QByteArray& answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isArray())
        return Failure{QStringLiteral("the store's query answer is not a JSON array")};
    QList<CloudRecord> records;
    // The answer is a stream of results; an entry without a document (only a read time, or
    // the progress of the query) carries nothing for us.
    for (const QJsonValue& entry : doc.array()) {
        const QJsonObject object = entry.toObject();
        // An error entry fails the whole query, even if documents came before it.
        if (object.contains(u"error"))
            return Failure{decodeError(QJsonDocument(object).toJson())};
        if (object.contains(u"document"))
            records.append(decodeDocument(object.value(u"document").toObject()));
    }
    return records;
}

QString CloudStore::decodeError(const QByteArray& answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    // An array answer takes its error from the first element.
    const QJsonObject holder = doc.isArray() ? doc.array().at(0).toObject() : doc.object();
    const QJsonObject error = holder.value(u"error").toObject();
    if (error.isEmpty())
        return {};
    const QString status = error.value(u"status").toString();
    const QString message = error.value(u"message").toString();
    // For example, status NOT_FOUND with message "m" gives "NOT_FOUND: m". Either part alone is
    // returned as it is, and no error object gives an empty text.
    if (status.isEmpty())
        return message;
    return message.isEmpty() ? status : status + u": " + message;
}

// POST to the collection URL leaves the choice of id to the store, and decodeCreated returns that
// id.
void CloudStore::add(const QString& collection, const CloudDocument& document, QObject* context,
                     AddCallback done)
{
    const QString what = u"cloud add to " + collection;
    if (!isSegment(collection))
        return failAtOnce(context, done, what, QStringLiteral("no valid collection name"));
    const Result<QUrl> url = documentsUrl(u'/' + collection);
    if (!url)
        return failAtOnce(context, done, what, url.error());
    send<QString>("POST", url.value(), document.toJson(), context, std::move(done), what,
                  &CloudStore::decodeCreated);
}

void CloudStore::query(const QString& collection, const CloudFilters& filters, QObject* context,
                       QueryCallback done)
{
    const QString what = u"cloud query of " + collection;
    if (!isSegment(collection))
        return failAtOnce(context, done, what, QStringLiteral("no valid collection name"));
    // runQuery is called at the documents root; the collection is named only in the body.
    const Result<QUrl> url = documentsUrl(QStringLiteral(":runQuery"));
    if (!url)
        return failAtOnce(context, done, what, url.error());
    send<QList<CloudRecord>>("POST", url.value(), queryBody(collection, filters), context,
                             std::move(done), what, &CloudStore::decodeQuery);
}

// Both the collection and the id must be single segments. The decoder ignores the body and returns
// the id that was asked for.
void CloudStore::remove(const QString& collection, const QString& id, QObject* context,
                        RemoveCallback done)
{
    const QString what = u"cloud delete of " + collection + u'/' + id;
    if (!isSegment(collection) || !isSegment(id))
        return failAtOnce(context, done, what, QStringLiteral("no valid document path"));
    const Result<QUrl> url = documentsUrl(u'/' + collection + u'/' + id);
    if (!url)
        return failAtOnce(context, done, what, url.error());
    send<QString>("DELETE", url.value(), QByteArray(), context, std::move(done), what,
                  [id](const QByteArray&) -> Result<QString> { return id; });
}

} // namespace shop
