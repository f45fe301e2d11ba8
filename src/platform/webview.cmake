# The web banner. The banner itself links no browser engine: the engine's side lives in the
# shop_banner_engine library, built beside the program and loaded by it only when a banner page
# is set (platform/bannerengine.h).
add_library(shop_webview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/examplebrowser.h ${CMAKE_CURRENT_LIST_DIR}/examplebrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bannerengine.h)
target_include_directories(shop_webview PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(shop_webview PUBLIC shop_platform shop_flags Qt6::Widgets)

find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
# The engine's code, for the library and for tests that link it directly.
add_library(shop_banner_engine_code OBJECT ${CMAKE_CURRENT_LIST_DIR}/bannerengine.cpp)
set_target_properties(shop_banner_engine_code PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(shop_banner_engine_code PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(shop_banner_engine_code PUBLIC shop_flags Qt6::WebEngineWidgets)
add_library(shop_banner_engine MODULE)
target_link_libraries(shop_banner_engine PRIVATE shop_banner_engine_code)
# No "lib" prefix, in the program's folder: the program looks for it there.
set_target_properties(shop_banner_engine PROPERTIES PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src/app)
add_dependencies(shop_webview shop_banner_engine)
