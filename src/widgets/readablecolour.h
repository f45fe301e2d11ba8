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

// `wanted` as readable on the theme's `ground` colour applied now.
QColor readableOnTheme(const QColor& wanted, QPalette::ColorRole ground = QPalette::Window,
                       double ratio = 4.5);

} // namespace shop
