#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <QToolButton>

#include <functional>
class QWidget;

namespace shop {

// The bar at the top of a pushed screen: filled with the theme colour, a centred title (30
// pixels, letter spacing 3) and the given controls before it. The title and the back arrow
// are white, or black where white would not read on the colour (inkOn).
QWidget* makeAppBar(const QString& title, const QColor& colour, const QList<QWidget*>& leading);

// The back arrow of a pushed screen: closes it and shows the one beneath; or, when given,
// runs `goBack` instead (a screen shown in a dialog closes its dialog).
QToolButton* makeBackButton(std::function<void()> goBack = {});

// Paints a back arrow in `ink`, pointing to the start of the line of its screen's direction;
// an arrow of makeBackButton keeps that ink when its direction changes later.
void setBackArrowInk(QToolButton* back, const QColor& ink);

// A screen that has no way back of its own (it is also a page of the home screen, or always
// pushed) under an app bar with the back arrow. The holder carries the screen's object name.
QWidget* withBackBar(QWidget* screen, const QColor& colour);

} // namespace shop
