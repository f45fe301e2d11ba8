#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace shop {

class Language;

// What the update checks read of the version manifest.
struct VersionManifest {
    double version = 0;
    QString name; // "null" when the manifest has no name
    // What the self-update checks the installer against: its SHA-256 (hexadecimal) and the
    // base64 signature of that digest; empty when the manifest gives none.
    QByteArray sha256;
    QByteArray sig;
};

// The manifest from its body: a JSON object whose `version` is a number written with a
// fraction part or an exponent (4.0, 3.71, 4e0). A body that is not a JSON object, a missing
// `version`, or one written as a plain integer (4) gives none.
std::optional<VersionManifest> decodeManifest(const QByteArray& body);

// A manifest version counts as newer when it is above the program's own version (strictly).
bool isNewerVersion(double version);

// Fetches the manifest from its location (Outside::ManifestUrl) over HTTPS with the usual
// certificate and host checks; done gets the manifest, or none after any failure, which goes
// to the console only. A location that is not https: is refused without a request.
void fetchManifest(QObject* context, std::function<void(std::optional<VersionManifest>)> done);

// The new-version offer: "Oui" opens the update dialog (the self-update screen `update`, given
// the manifest's sha256 and sig), "Non" closes it.
void offerNewVersion(QWidget* parent, const VersionManifest& manifest, const Language& language);
// The up-to-date dialog of the settings page.
void tellUpToDate(QWidget* parent, const VersionManifest& manifest, const Language& language);

// The check: fetch, compare, and offer a newer version. The home screen stays silent when the
// program is up to date; the settings page says so (tellWhenUpToDate).
void checkForUpdates(QWidget* parent, const Language& language, bool tellWhenUpToDate);

} // namespace shop
