# Write latency of shop-server while clients read every sale line; prints median, p99 and
# worst. Not a test.
add_executable(server_load_bench ${CMAKE_CURRENT_LIST_DIR}/server_load_bench.cpp)
target_link_libraries(server_load_bench PRIVATE shop_server_core shop_bench_fill shop_flags)
