#pragma once

#include <QString>

namespace shop {

// Passwords are kept only as Argon2id hash strings. The login verifies a typed password against
// the stored value; a stored value that is not such a hash (accounts made before hashing) is
// compared exactly, so those accounts keep working.
QString hashPassword(const QString& password);
bool passwordMatches(const QString& typed, const QString& stored);
bool isPasswordHash(const QString& stored);

} // namespace shop
