#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace shop {

// Calls `apply` with `wanted` made darker or lighter only as far as it takes to read on the
// theme's `ground` colour (readableOn), now and again each time the theme changes while `host`
// lives: a red message or a coloured count stays red on the light window and on the night one.
void followReadable(QWidget* host, const QColor& wanted, QPalette::ColorRole ground,
                    std::function<void(const QColor& shown)> apply, double ratio = 4.5);

// A text (message, count) in `wanted` on the window, kept readable as above.
void showReadable(QWidget* label, const QColor& wanted);

// White for texts and icons on `fill` (which may be see-through, over the window of the theme
// applied now) where white stands out `ratio` to one, else the ink that reads on it (black):
// white stays wherever it reads, and only a light fill changes it.
QColor whiteUnlessFaint(const QColor& fill, double ratio);

// `wanted` as readable on the theme's `ground` colour applied now.
QColor readableOnTheme(const QColor& wanted, QPalette::ColorRole ground = QPalette::Window,
                       double ratio = 4.5);

} // namespace shop
