#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QSize>

namespace shop {

// The screen that sizes are fractions of (a box 20 % of the screen wide ...); a usual desktop
// size when there is none, as under tests.
inline QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1280, 800);
}

} // namespace shop
