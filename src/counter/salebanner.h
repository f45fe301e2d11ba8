#pragma once

#include "widgets/language.h"

#include <QString>

namespace shop::sale {

// The totals banner: cart total and credit of the sale, two decimals, no thousands separator.
QString bannerText(double total, double credit, const Language& language);

} // namespace shop::sale
