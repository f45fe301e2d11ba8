# The counter's Enter path against shop-server with a large shop; prints the median time per
# scan. Not a test.
add_executable(counter_bench ${CMAKE_CURRENT_LIST_DIR}/counter_bench.cpp)
target_link_libraries(counter_bench PRIVATE shop_counter shop_bench_fill shop_flags Qt6::Test)
target_compile_definitions(counter_bench PRIVATE SHOP_SERVER_EXE="$<TARGET_FILE:shop-server>")
add_dependencies(counter_bench shop-server)
