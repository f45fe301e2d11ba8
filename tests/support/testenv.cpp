#include "testenv.h"

#include "settings/preferencestore.h"

#include <QTemporaryDir>

namespace shop::testing {

void pointServerAt(const QUrl& url)
{
    // Set even when empty: an unset variable would fall back to the user's settings.ini.
    qputenv("SHOP_SERVER_URL", url.toString().toUtf8());
}

QString usePreferencesInTempDir()
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    PreferenceStore::useFile(path);
    return path;
}

} // namespace shop::testing
