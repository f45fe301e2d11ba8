/*
 * French only when the stored `langage` text equals values::francer exactly; anything else reads
 * as Arabic.
 */
#include "language.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

namespace shop {

Language Language::read(const PreferenceStore& store)
{
    return Language(store.text(QLatin1String(keys::langage)) == QLatin1String(values::francer));
}

} // namespace shop
