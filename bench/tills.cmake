# Ten tills on one shop-server, an edit every few seconds, a restock and an idle till: the
# lists' read times, a sale's write time and the server's memory. Not a test.
add_executable(tills_bench ${CMAKE_CURRENT_LIST_DIR}/tills_bench.cpp)
target_link_libraries(tills_bench PRIVATE shop_server_core shop_bench_fill shop_flags)
