# The dashboard against shop-server with a large shop: time to final figures and bars, the
# computations alone, peak memory. Not a test.
add_executable(dashboard_bench ${CMAKE_CURRENT_LIST_DIR}/dashboard_bench.cpp)
target_link_libraries(dashboard_bench PRIVATE shop_sales shop_bench_fill shop_flags Qt6::Test Qt6::Network)
target_compile_definitions(dashboard_bench PRIVATE SHOP_SERVER_EXE="$<TARGET_FILE:shop-server>")
add_dependencies(dashboard_bench shop-server)
