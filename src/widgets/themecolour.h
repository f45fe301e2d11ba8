#pragma once

#include <QColor>

namespace shop {

class PreferenceStore;

// The accent colour that screens build from `red`, `green`, `blue` and `alpha` when they open.
// Until the theme page has stored a colour: red 240, green 142, blue 12, opacity 100.
struct ThemeColour {
    qint64 red = 240;
    qint64 green = 142;
    qint64 blue = 12;
    double alpha = 100.0;

    // Reads the four keys; an unset key keeps its default and the others are still read.
    static ThemeColour read(const PreferenceStore& store);
    QColor colour() const;
};

// The alpha byte: opacity × 255 cut to an integer, then to its low 8 bits (100 gives 156).
// An opacity that is not finite, or too large for a 64-bit integer, gives 255.
int alphaByte(double opacity);

} // namespace shop
