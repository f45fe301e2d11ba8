#pragma once

namespace shop {

class Navigator;

// Registers the factory of every screen by its name, so that screens open each other through
// the navigator without including one another.
void registerScreens(Navigator& navigator);

} // namespace shop
