# Network services: cloud document store, SMS with its credential, connectivity, process launch.
find_package(Qt6Keychain REQUIRED)
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cloudstore.h ${CMAKE_CURRENT_LIST_DIR}/cloudstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/credentials.h ${CMAKE_CURRENT_LIST_DIR}/credentials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sms.h ${CMAKE_CURRENT_LIST_DIR}/sms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loginnotice.h ${CMAKE_CURRENT_LIST_DIR}/loginnotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectivity.h ${CMAKE_CURRENT_LIST_DIR}/connectivity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processlaunch.h ${CMAKE_CURRENT_LIST_DIR}/processlaunch.cpp)
target_link_libraries(shop_platform PRIVATE qt6keychain)
