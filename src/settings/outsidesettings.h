#pragma once

#include <QString>

namespace shop {

// Values that come from outside the program: addresses of the peers it talks to and the
// identifiers it uses there. None is built in. Each is read from settings.ini in the per-user
// configuration folder and can be overridden by an environment variable of the same meaning.
enum class Outside {
    ServerUrl,       // SHOP_SERVER_URL       [server] url          local shop server base URL
    CloudProject,    // SHOP_CLOUD_PROJECT    [cloud] project       cloud document store project
    CloudEndpoint,   // SHOP_CLOUD_ENDPOINT   [cloud] endpoint      cloud REST endpoint
    SmsAccount,      // SHOP_SMS_ACCOUNT      [sms] account         SMS account id
    SmsFrom,         // SHOP_SMS_FROM         [sms] from            SMS sender number
    SmsHost,         // SHOP_SMS_HOST         [sms] host            SMS API host
    ManifestUrl,     // SHOP_MANIFEST_URL     [update] manifest     version manifest location
    InstallerUrl,    // SHOP_INSTALLER_URL    [update] installer    installer location
    BannerUrl,       // SHOP_BANNER_URL       [banner] url          vendor web banner page
    VendorPhone,     // SHOP_VENDOR_PHONE     [vendor] phone        vendor phone on the ticker
    VendorPage,      // SHOP_VENDOR_PAGE      [vendor] page         vendor page name on the ticker
    ArchiveFolder,   // SHOP_ARCHIVE_FOLDER   [archive] folder      database folder of the archive
    UpdatePublicKey, // SHOP_UPDATE_PUBLIC_KEY [update] public_key Ed25519 key the installer's
                     // signature must verify with
};

// The value, or an empty text when neither the environment nor settings.ini gives one.
QString outsideValue(Outside which);

// Name of the environment variable and of the settings.ini key of a value.
QString outsideEnvName(Outside which);
QString outsideIniKey(Outside which);

// Path of settings.ini (QStandardPaths::AppConfigLocation); SHOP_SETTINGS_FILE overrides it.
QString outsideSettingsFile();

} // namespace shop
