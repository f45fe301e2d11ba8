/*
 * Turns passwords into libsodium Argon2id strings and checks a typed password against a stored
 * value. A stored value without the Argon2id prefix is compared as plain text. The library is
 * initialised lazily, once, by the first call that needs it.
 */
#include "passwordhash.h"

#include <sodium.h>

namespace shop {
namespace {
bool sodiumReady()
{
    // The function-local static runs sodium_init once per process. A failure is remembered, so
    // every later hash or verify gives up.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

QString hashPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // An empty string means the library was not ready or hashing failed, so callers must check
        // for it before storing it.
        return {};
    }
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString& typed, const QString& stored)
{
    if (!isPasswordHash(stored))
        return typed == stored;
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace shop
