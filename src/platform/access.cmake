# Password hashing, the open-file dialog and questions put to the user in message boxes.
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/questionseam.h ${CMAKE_CURRENT_LIST_DIR}/questionseam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedialogs.h ${CMAKE_CURRENT_LIST_DIR}/filedialogs.cpp)
target_link_libraries(shop_platform PUBLIC PkgConfig::SODIUM shop_password_hash)
# Password hashing alone (libsodium and Qt Core): the login and user rules hash and check.
add_library(shop_password_hash STATIC
  ${CMAKE_CURRENT_LIST_DIR}/passwordhash.h ${CMAKE_CURRENT_LIST_DIR}/passwordhash.cpp)
target_include_directories(shop_password_hash PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(shop_password_hash PUBLIC shop_flags Qt6::Core PRIVATE PkgConfig::SODIUM)
