#pragma once

#include "records/datarecherche.h"
#include "widgets/language.h"
#include "widgets/suggestionfield.h"

#include <QString>

namespace shop {

// The two lines of a catalogue suggestion in the counter's type-ahead field.
QString suggestionTitle(const datarecherche::userr& product, const Language& language);
QString suggestionSubtitle(const datarecherche::userr& product, const Language& language);

// The counters' type-ahead source: the catalogue loader's matches, each chosen by its barcode.
SuggestionField::Source productSuggestions(const Language& language);
// The repair intake's: the same matches, titled by the product name alone.
SuggestionField::Source partSuggestions(const Language& language);

// The client sale's source: the clients whose phone matches, each chosen as a map of its
// `nom`, `numtelephone`, `NIF`, `NIS`, `RCN` and `adrasse`.
SuggestionField::Source clientSuggestions(const Language& language);

} // namespace shop
