/*
 * Places the downloaded installer in an owner-only folder and decides whether it may be run.
 * verify checks, in turn, the manifest's digest, the file's digest read again from disk against
 * the digest taken during download and then against the manifest, and finally an Ed25519 detached
 * signature over that raw digest when a public key is given. Each failed check answers its own
 * reason; an empty string means every check passed.
 */
#include "platform/installercheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

namespace shop::installer {

using namespace Qt::StringLiterals;

QString folder()
{
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/update"_s;
    // mkpath also succeeds when the folder exists, and the permissions are set again on each call.
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString path()
{
    return folder() + u"/palimor.exe"_s;
}

QString verify(const QString& file, const QByteArray& writtenDigest, const Expected& expected,
               const QByteArray& publicKeyBase64)
{
    const QByteArray wanted = QByteArray::fromHex(expected.sha256);
    // Both sizes are tested because fromHex skips characters that are not hex digits, so a
    // 64-character string can still decode short.
    if (expected.sha256.size() != 64 || wanted.size() != 32)
        return u"the manifest gives no SHA-256 of the installer"_s;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return u"cannot read the installer: %1"_s.arg(in.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in))
        return u"cannot read the installer: %1"_s.arg(in.errorString());
    const QByteArray onDisk = hash.result();
    // Disk is compared with the write-time digest first, so a file changed after download is
    // reported as such rather than as a manifest mismatch.
    if (onDisk != writtenDigest)
        return u"the installer changed on disk after its download"_s;
    if (onDisk != wanted)
        return u"the installer does not match the manifest's SHA-256"_s;
    // With no key configured, the digest match alone allows the start and the signature is not
    // examined.
    if (publicKeyBase64.isEmpty())
        return {};
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64);
    const QByteArray signature = QByteArray::fromBase64(expected.signature);
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return u"the update public key is not a valid key"_s;
    if (signature.size() != crypto_sign_BYTES)
        return u"the manifest carries no valid signature"_s;
    // sodium_init may be called again on every verification; only a negative return is a failure.
    if (sodium_init() < 0)
        return u"the signature library cannot start"_s;
    // The signed message is the 32 raw digest bytes, not the file nor its hex text.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(onDisk.constData()),
                                    size_t(onDisk.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return u"the installer's signature does not verify"_s;
    return {};
}

} // namespace shop::installer
