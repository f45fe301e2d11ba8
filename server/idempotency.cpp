/*
 * Turns a request's Idempotency-Key header into a key bound to one endpoint, then records it in
 * the database so a repeated write is recognised and skipped. of() is called first; claim() runs
 * inside the write's transaction; forgetOlder() clears old keys in bounded batches.
 */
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
    // Only bytes 0x21 to 0x7e pass, so fromLatin1 below maps the key to exactly those characters.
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

bool IdempotencyKey::claim(const Database& db, const QString& when) const
{
    // Only a key already stored is passed over: every value fits its column (255 printable
    // characters at most, see of()).
    const QString insert =
        db.dialect() == Dialect::MySql ? u"INSERT IGNORE"_s : u"INSERT OR IGNORE"_s;
    QSqlQuery stored = db.exec(insert + u" INTO `idempotency_keys` (`idem_key`, `endpoint`, "
                                        "`created`) VALUES (?, ?, ?)"_s,
                               {m_key, m_endpoint, when});
    // A stored row means this call owns the key, so the write goes ahead.
    if (stored.numRowsAffected() > 0)
        return true;
    // Releases the insert's result before a second statement runs on the same connection.
    stored.finish();
    QSqlQuery q =
        db.exec(u"SELECT `endpoint` FROM `idempotency_keys` WHERE `idem_key` = ?"_s, {m_key});
    if (!q.next())
        throw HttpError::database(u"the Idempotency-Key was neither stored nor found"_s);
    if (q.value(0).toString() != m_endpoint)
        throw HttpError(422, u"this Idempotency-Key was used for another endpoint"_s);
    return false;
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
    // A full batch (500 asked, 500 deleted) may leave more; 499 means none remain.
    return q.numRowsAffected() >= most;
}

} // namespace shop::server
