# The web banner, in a library of its own so that only the screens that show it link the
# browser engine.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
add_library(shop_webview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/examplebrowser.h ${CMAKE_CURRENT_LIST_DIR}/examplebrowser.cpp)
target_include_directories(shop_webview PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(shop_webview PUBLIC shop_platform shop_flags Qt6::Widgets
  Qt6::WebEngineWidgets)
