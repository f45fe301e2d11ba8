/*
 * Serves an HTTP Messages resource for one configured account. handle checks the path shape,
 * authenticates the caller with HTTP Basic, then sends POST to send and GET to list. send stores
 * the posted message and answers the row it reads back with status 201, while list answers every
 * row of the account. Both build their JSON through message(), whose indexes follow
 * kMessageColumns. Every failure leaves as an HttpError.
 */
#include "sms_sink.h"

#include "database.h"
#include "form.h"
#include "http_error.h"
#include "row_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    // The size check comes first because sodium_memcmp compares a fixed length. Its running time
    // does not depend on where the bytes differ.
    return a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

void authenticate(const SmsAccount& account, const QString& pathSid, const Request& request)
{
    const QByteArray header = request.header("authorization");
    // An empty configured sid or token rejects every request. The sid in the path must also be the
    // account's own.
    bool ok = !account.sid.isEmpty() && !account.token.isEmpty() && pathSid == account.sid &&
              header.startsWith("Basic ");
    if (ok) {
        // mid(6) drops "Basic ". The secret is everything after the first colon, so "AC1:ab:c"
        // gives the user "AC1" and the secret "ab:c". colon > 0 rejects an empty user part.
        const QByteArray pair = QByteArray::fromBase64(header.mid(6).trimmed());
        const qsizetype colon = pair.indexOf(':');
        ok = colon > 0 && pair.left(colon) == account.sid.toUtf8() &&
             sameSecret(pair.mid(colon + 1), account.token.toUtf8());
    }
    if (!ok)
        throw HttpError(401, u"Authenticate"_s, 20003);
}

QString newMessageSid()
{
    // Four random 32-bit values, each zero-padded to 8 hex digits, follow "SM": 34 characters,
    // with 0x1a written as "0000001a".
    QString sid = u"SM"_s;
    for (int i = 0; i < 4; ++i)
        sid += u"%1"_s.arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    return sid;
}

QJsonObject message(const QSqlQuery& q)
{
    // The status is always "queued", whatever the row holds.
    return {{u"sid"_s, q.value(0).toString()},         {u"account_sid"_s, q.value(1).toString()},
            {u"from"_s, q.value(2).toString()},        {u"to"_s, q.value(3).toString()},
            {u"body"_s, q.value(4).toString()},        {u"status"_s, u"queued"_s},
            {u"date_created"_s, q.value(5).toString()}};
}

const QString kMessageColumns =
    u"`sid`, `account_sid`, `sender`, `recipient`, `body`, `date_created`"_s;

Response send(Context& c, const SmsAccount& account, const Request& request)
{
    const Form form = Form::parse(request);
    if (!form.has(u"To"_s))
        throw HttpError(400, u"A 'To' phone number is required."_s, 21604);
    if (!form.has(u"From"_s))
        throw HttpError(400, u"A 'From' phone number is required."_s, 21603);
    if (!form.has(u"Body"_s))
        throw HttpError(400, u"A text message body is required."_s, 21602);
    const QString sid = newMessageSid();
    // The C locale keeps the day and month names in English on any system. The time is converted
    // to UTC first so the literal "+0000" holds.
    const QString created =
        QLocale::c().toString(c.now().toUTC(), u"ddd, dd MMM yyyy HH:mm:ss '+0000'");
    const qint64 row = insertRow(c.db, u"sms_messages"_s,
                                 {{u"sid"_s, sid},
                                  {u"account_sid"_s, account.sid},
                                  {u"sender"_s, form.value(u"From"_s)},
                                  {u"recipient"_s, form.value(u"To"_s)},
                                  {u"body"_s, form.value(u"Body"_s)},
                                  {u"date_created"_s, created}});
    // The message is read back by the row id that insertRow returned, so the answer shows what was
    // stored.
    QSqlQuery q = c.db.exec(
        u"SELECT "_s + kMessageColumns + u" FROM `sms_messages` WHERE `row_id` = ?"_s, {row});
    q.next();
    return Response::json(QJsonDocument(message(q)).toJson(QJsonDocument::Compact), 201);
}

Response list(Context& c, const SmsAccount& account)
{
    QJsonArray messages;
    // Only this account's rows are listed, highest row_id first.
    QSqlQuery q = c.db.select(u"SELECT "_s + kMessageColumns +
                                  u" FROM `sms_messages` WHERE `account_sid` = ? "
                                  "ORDER BY `row_id` DESC"_s,
                              {account.sid});
    while (q.next())
        messages.append(message(q));
    return Response::json(
        QJsonDocument(QJsonObject{{u"messages"_s, messages}}).toJson(QJsonDocument::Compact));
}

} // namespace

Response SmsSink::handle(Context& c, const SmsAccount& account, const Request& request)
{
    // The leading "/" makes parts[0] empty. The path is checked before authentication, so an
    // unknown path answers 404 rather than 401.
    const QStringList parts = request.path.split(u'/');
    // "", "2010-04-01", "Accounts", sid, "Messages.json"
    if (parts.size() != 5 || parts[2] != u"Accounts"_s || parts[4] != u"Messages.json"_s)
        throw HttpError::notFound(u"The requested resource was not found"_s);
    authenticate(account, parts[3], request);
    if (request.method == "POST")
        return send(c, account, request);
    if (request.method == "GET")
        return list(c, account);
    throw HttpError(405, u"Method not allowed"_s);
}

} // namespace shop::server
