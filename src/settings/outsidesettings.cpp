/*
 * Maps each Outside value to an environment variable name and a settings.ini key through one
 * constant table. It resolves a value by asking the environment first and the INI file second.
 * Every public function finds its row through entry(), so a new enumerator needs a row in kEntries
 * as well.
 */
#include "outsidesettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace shop {
namespace {

struct Entry {
    Outside which;
    const char* env;
    const char* ini;
};

constexpr Entry kEntries[] = {
    {Outside::ServerUrl, "SHOP_SERVER_URL", "server/url"},
    {Outside::CloudProject, "SHOP_CLOUD_PROJECT", "cloud/project"},
    {Outside::CloudEndpoint, "SHOP_CLOUD_ENDPOINT", "cloud/endpoint"},
    {Outside::SmsAccount, "SHOP_SMS_ACCOUNT", "sms/account"},
    {Outside::SmsFrom, "SHOP_SMS_FROM", "sms/from"},
    {Outside::SmsHost, "SHOP_SMS_HOST", "sms/host"},
    {Outside::ManifestUrl, "SHOP_MANIFEST_URL", "update/manifest"},
    {Outside::InstallerUrl, "SHOP_INSTALLER_URL", "update/installer"},
    {Outside::BannerUrl, "SHOP_BANNER_URL", "banner/url"},
    {Outside::VendorPhone, "SHOP_VENDOR_PHONE", "vendor/phone"},
    {Outside::VendorPage, "SHOP_VENDOR_PAGE", "vendor/page"},
    {Outside::ArchiveFolder, "SHOP_ARCHIVE_FOLDER", "archive/folder"},
    {Outside::UpdatePublicKey, "SHOP_UPDATE_PUBLIC_KEY", "update/public_key"},
};

const Entry& entry(Outside which)
{
    for (const Entry& e : kEntries) {
        if (e.which == which)
            return e;
    }
    // Reached only by an enumerator with no row in kEntries; each of the thirteen enumerators in
    // the header has one.
    Q_UNREACHABLE();
}

} // namespace

QString outsideEnvName(Outside which)
{
    return QString::fromLatin1(entry(which).env);
}

QString outsideIniKey(Outside which)
{
    return QString::fromLatin1(entry(which).ini);
}

QString outsideSettingsFile()
{
    const QString overridden = qEnvironmentVariable("SHOP_SETTINGS_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.ini");
}

QString outsideValue(Outside which)
{
    const Entry& e = entry(which);
    // Presence decides, not content: a variable that is set but empty still wins over settings.ini
    // and yields an empty text.
    if (qEnvironmentVariableIsSet(e.env))
        return qEnvironmentVariable(e.env);
    // The file is opened anew on each call, so an edit to settings.ini shows at the next read; a
    // key missing from it converts to an empty text.
    const QSettings ini(outsideSettingsFile(), QSettings::IniFormat);
    return ini.value(QString::fromLatin1(e.ini)).toString();
}

} // namespace shop
