/*
 * Turns a wanted colour into one readable on a role of the application's current palette, and
 * through followTheme redoes it for each theme.
 */
#include "widgets/readablecolour.h"

#include "widgets/theme.h"

#include <QGuiApplication>
#include <QWidget>

namespace shop {

QColor readableOnTheme(const QColor& wanted, QPalette::ColorRole ground, double ratio)
{
    return readableOn(wanted, QGuiApplication::palette().color(ground), ratio);
}

void followReadable(QWidget* host, const QColor& wanted, QPalette::ColorRole ground,
                    std::function<void(const QColor& shown)> apply, double ratio)
{
    // The palette is read inside the callback, so each call measures against the theme shown then.
    followTheme(host, [wanted, ground, ratio, apply = std::move(apply)] {
        apply(readableOnTheme(wanted, ground, ratio));
    });
}

} // namespace shop
