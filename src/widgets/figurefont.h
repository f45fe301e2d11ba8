#pragma once

#include <QFont>

namespace shop {

// One type scale for the figures a seller reads at a glance (an amount of money, a count):
// a figure is never smaller than the caption it stands under or after, nor than
// kSmallestFigure, and stands out from it in a medium weight.

// Pixels: the least size of such a figure, whatever the screen.
inline constexpr int kSmallestFigure = 14;

// The pixel size of a figure shown with a caption of `captionPixels`.
int figurePixelSize(int captionPixels);

// `base` at figurePixelSize(captionPixels), medium weight.
QFont figureFont(QFont base, int captionPixels);

} // namespace shop
