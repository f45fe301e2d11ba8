#pragma once

#include "widgets/language.h"

#include <QColor>
#include <QString>

class QLabel;

namespace shop::sale {

// The totals banner: cart total and credit of the sale, two decimals, no thousands separator.
QString bannerText(double total, double credit, const Language& language);

// The banner itself: the totals on the theme colour, in large white figures (fontPixels high,
// smaller where a long total would not fit the banner otherwise).
QLabel* totalsBanner(const QColor& colour, int fontPixels);

} // namespace shop::sale
