# Password hashing and the open-file dialog, used by the access screens and the user forms.
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/passwordhash.h ${CMAKE_CURRENT_LIST_DIR}/passwordhash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedialogs.h ${CMAKE_CURRENT_LIST_DIR}/filedialogs.cpp)
target_link_libraries(shop_platform PUBLIC PkgConfig::SODIUM)
