#pragma once

#include "http_types.h"

#include <QString>

#include <optional>

namespace shop::server {

class Database;

// A write's Idempotency-Key: the program sends one with every write and sends it again when it
// repeats a write whose answer it never got. The key is stored with the write's rows in the
// same transaction, so a write is stored once however often it is repeated, and a write that
// failed leaves no key behind.
class IdempotencyKey
{
public:
    // The request's key, or none when it carries no (or an empty) Idempotency-Key. Throws
    // HttpError 400 for a key that is too long or not printable ASCII.
    static std::optional<IdempotencyKey> of(const Request& request, const QString& endpoint);

    // Inside the write's transaction, before the write: stores the key, at `when`; false when
    // it was stored already (the write is done). Throws HttpError 422 when it was stored for
    // another endpoint. One statement for a new key, where a look then an insert took two on
    // every write; a second server writing with the same key at once waits for the first
    // one's commit, then finds the key.
    bool claim(const Database& db, const QString& when) const;

    // How long a key is kept: a client repeats a write within seconds or minutes of its first
    // try, or at worst once the shop reopens next day.
    static constexpr int kKeptDays = 2;
    // Forgets up to `most` keys stored before `before` (as remember() writes its time); returns
    // whether there may be more. In small steps, so that no write waits long behind it.
    static bool forgetOlder(const Database& db, const QString& before, int most);

private:
    QString m_key;
    QString m_endpoint;
};

} // namespace shop::server
