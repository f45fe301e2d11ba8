# The self-update's transport: an HTTPS download streamed to a file, and the checks an
# installer must pass before it is started.
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/download.h ${CMAKE_CURRENT_LIST_DIR}/download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installercheck.h ${CMAKE_CURRENT_LIST_DIR}/installercheck.cpp)
