#pragma once

#include <QByteArray>
#include <QString>

namespace shop::installer {

// The folder the installer is downloaded to: "update" under the program's data folder,
// readable and writable by its owner only (never the shared Documents folder).
QString folder();
QString path(); // folder() + "/palimor.exe"

// What the manifest says the installer must be.
struct Expected {
    QByteArray sha256;    // hexadecimal, 64 digits
    QByteArray signature; // base64 of the Ed25519 signature of the raw digest; may be empty
};

// Empty when the installer at `file` may be started: its SHA-256, read again from disk after
// the download closed it, equals both the digest taken while it was written and the manifest's;
// and when a public key (base64, 32 bytes) is set, the manifest's signature of that digest
// verifies with it. Otherwise the reason, for the dialog.
QString verify(const QString& file, const QByteArray& writtenDigest, const Expected& expected,
               const QByteArray& publicKeyBase64);

} // namespace shop::installer
