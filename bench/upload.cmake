# The settings page's sales upload: every sale line to the stand-in cloud through the queue of
# eight; prints documents per second and memory. Not a test.
add_executable(upload_bench ${CMAKE_CURRENT_LIST_DIR}/upload_bench.cpp)
target_link_libraries(upload_bench PRIVATE shop_admin shop_flags)
target_compile_definitions(upload_bench PRIVATE SHOP_SERVER_EXE="$<TARGET_FILE:shop-server>")
add_dependencies(upload_bench shop-server)
