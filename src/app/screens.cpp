#include "app/screens.h"

#include "app/navigator.h"

namespace shop {

void registerScreens(Navigator& navigator)
{
    Q_UNUSED(navigator);
}

} // namespace shop
