#pragma once

#include <QString>

namespace shop {

// One page of the home screen's side menu.
struct HomePage {
    const char* french;
    const char* arabic;
    const char* screen; // navigator name of the screen shown
    const char* icon;   // Material icon name of its menu item
    bool adminOnly;     // shows the access-denied page unless the flag is "yes"
};

inline constexpr int kHomePageCount = 12;
const HomePage& homePage(int index);

// The screen a page shows for the administrator flag read when the home screen opened:
// its own screen, or `stop` for a gated page and a flag other than "yes" exactly.
QString homePageScreen(int index, const QString& adminFlag);

} // namespace shop
