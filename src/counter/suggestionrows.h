#pragma once

#include "widgets/language.h"
#include "records/datarecherche.h"

#include <QString>

namespace shop {

// The two lines of a catalogue suggestion in the counter's type-ahead field.
QString suggestionTitle(const datarecherche::userr& product, const Language& language);
QString suggestionSubtitle(const datarecherche::userr& product, const Language& language);

} // namespace shop
