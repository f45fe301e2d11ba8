# The widget side of app/: themes, navigator, root application; and the program itself.
add_library(shop_app STATIC
  fonts.h fonts.cpp
  focusclearer.h focusclearer.cpp
  language.h language.cpp
  logobutton.h logobutton.cpp
  myapp.h myapp.cpp
  navigator.h navigator.cpp
  suggestionfield.h suggestionfield.cpp
  theme.h theme.cpp
  themecolour.h themecolour.cpp
  ${PROJECT_SOURCE_DIR}/assets/assets.qrc)
target_link_libraries(shop_app PUBLIC shop_settings shop_flags Qt6::Widgets)

add_executable(shop main.cpp screens.h screens.cpp)
target_link_libraries(shop PRIVATE shop_counter shop_access shop_shell shop_webview shop_app shop_flags)
