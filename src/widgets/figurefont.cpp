/*
 * Derives a figure's font from its caption's pixel size, floored at kSmallestFigure: a 12-pixel
 * caption gives 14.
 */
#include "widgets/figurefont.h"

#include <algorithm>

namespace shop {

int figurePixelSize(int captionPixels)
{
    return std::max(kSmallestFigure, captionPixels);
}

QFont figureFont(QFont base, int captionPixels)
{
    base.setPixelSize(figurePixelSize(captionPixels));
    base.setWeight(QFont::Medium);
    return base;
}

} // namespace shop
