#include "fonts.h"

#include <QDir>
#include <QFontDatabase>

// Resources of a static library are registered by name, outside any namespace.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace shop {

QStringList registerFonts()
{
    // Registered once per run, whoever asks first (start-up, or the icons in a test).
    static const QStringList registered = [] {
        initAssets();
        QStringList families;
        const QDir dir(QStringLiteral(":/fonts"));
        for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0) {
                qWarning("fonts: cannot load %s", qUtf8Printable(file));
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                if (!families.contains(family))
                    families.append(family);
            }
        }
        return families;
    }();
    return registered;
}

} // namespace shop
