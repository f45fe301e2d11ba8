/*
 * Turns the accent colour's stored preferences into a QColor: read takes each of the four keys
 * from the store or keeps the default, and colour() keeps each component's low byte and converts
 * the opacity with alphaByte.
 */
#include "themecolour.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <cmath>

namespace shop {

int alphaByte(double opacity)
{
    const double scaled = std::trunc(opacity * 255.0);
    // The bound keeps the cast to qint64 defined; a negative opacity wraps, so -1 gives -255,
    // whose low byte is 1.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return 255;
    return static_cast<int>(static_cast<qint64>(scaled) & 0xFF);
}

ThemeColour ThemeColour::read(const PreferenceStore& store)
{
    ThemeColour c;
    c.alpha = store.real(QLatin1String(keys::alpha)).value_or(c.alpha);
    c.blue = store.whole(QLatin1String(keys::blue)).value_or(c.blue);
    c.red = store.whole(QLatin1String(keys::red)).value_or(c.red);
    c.green = store.whole(QLatin1String(keys::green)).value_or(c.green);
    return c;
}

QColor ThemeColour::colour() const
{
    // The components keep their low 8 bits, as the alpha byte does.
    return QColor(static_cast<int>(red & 0xFF), static_cast<int>(green & 0xFF),
                  static_cast<int>(blue & 0xFF), alphaByte(alpha));
}

} // namespace shop
