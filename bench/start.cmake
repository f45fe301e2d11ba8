# Start-up time and memory of the real program against shop-server with a large shop: the
# driver fills the shop and runs the program with a probe preloaded. Not a test.
add_library(start_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/start_probe.cpp)
target_link_libraries(start_probe PRIVATE shop_flags Qt6::Widgets)
add_executable(start_bench ${CMAKE_CURRENT_LIST_DIR}/start_bench.cpp)
target_link_libraries(start_bench PRIVATE shop_bench_fill shop_flags)
target_compile_definitions(start_bench PRIVATE
  SHOP_SERVER_EXE="$<TARGET_FILE:shop-server>" SHOP_PROGRAM_EXE="$<TARGET_FILE:shop>"
  SHOP_START_PROBE="$<TARGET_FILE:start_probe>")
add_dependencies(start_bench shop-server shop start_probe)
