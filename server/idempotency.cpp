#include "idempotency.h"

#include "database.h"
#include "http_error.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shop::server {

std::optional<IdempotencyKey> IdempotencyKey::of(const Request& request, const QString& endpoint)
{
    const QByteArray key = request.header("idempotency-key");
    if (key.isEmpty())
        return std::nullopt;
    const bool printable =
        std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
    if (key.size() > 255 || !printable)
        throw HttpError::badRequest(
            u"Idempotency-Key must be 1 to 255 printable ASCII characters"_s);
    IdempotencyKey k;
    k.m_key = QString::fromLatin1(key);
    k.m_endpoint = endpoint;
    return k;
}

bool IdempotencyKey::seen(const Database& db) const
{
    QSqlQuery q =
        db.exec(u"SELECT `endpoint` FROM `idempotency_keys` WHERE `idem_key` = ?"_s, {m_key});
    if (!q.next())
        return false;
    if (q.value(0).toString() != m_endpoint)
        throw HttpError(422, u"this Idempotency-Key was used for another endpoint"_s);
    return true;
}

void IdempotencyKey::remember(const Database& db, const QString& when) const
{
    db.exec(
        u"INSERT INTO `idempotency_keys` (`idem_key`, `endpoint`, `created`) VALUES (?, ?, ?)"_s,
        {m_key, m_endpoint, when});
}

bool IdempotencyKey::forgetOlder(const Database& db, const QString& before, int most)
{
    // No index on `created`: one pass over the keys of the last days, a few times a day.
    const QString sql =
        db.dialect() == Dialect::MySql
            ? u"DELETE FROM `idempotency_keys` WHERE `created` < ? LIMIT %1"_s.arg(most)
            : u"DELETE FROM `idempotency_keys` WHERE `rowid` IN (SELECT `rowid` FROM "
              "`idempotency_keys` WHERE `created` < ? LIMIT %1)"_s.arg(most);
    QSqlQuery q = db.exec(sql, {before});
    return q.numRowsAffected() >= most;
}

} // namespace shop::server
