# Password hashing, the open-file dialog and questions put to the user in message boxes.
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/questionseam.h ${CMAKE_CURRENT_LIST_DIR}/questionseam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/passwordhash.h ${CMAKE_CURRENT_LIST_DIR}/passwordhash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedialogs.h ${CMAKE_CURRENT_LIST_DIR}/filedialogs.cpp)
target_link_libraries(shop_platform PUBLIC PkgConfig::SODIUM)
