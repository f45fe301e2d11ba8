/*
 * Builds the language from the stored preference: true only when it equals francer.
 */
#include "language.h"

#include "app/preferencekeys.h"
#include "app/preferencestore.h"

namespace shop {

Language Language::read(const PreferenceStore& store)
{
    return Language(store.text(QLatin1String(keys::langage)) == QLatin1String(values::francer));
}

} // namespace shop
