# The stock and expiry alert rules over a large shop's catalogue and sale lines; prints the
# median time of one run. Not a test.
add_executable(alerts_bench ${CMAKE_CURRENT_LIST_DIR}/alerts_bench.cpp)
target_link_libraries(alerts_bench PRIVATE shop_records shop_flags)
