#pragma once

#include <QString>
#include <QUrl>

namespace shop::testing {

// Points the program's local-server client at url (SHOP_SERVER_URL); an empty url leaves
// it set but empty, so the client has no address whatever settings.ini says.
void pointServerAt(const QUrl& url);

// Makes PreferenceStore::instance() use a fresh file in a temporary folder that lives until
// the test program ends, and answers its path. Call once, before the store is first used.
QString usePreferencesInTempDir();

} // namespace shop::testing
