# The sales history over a large shop from shop-server: decoding, a year search with its best
# seller, a text-search keystroke, the first paint of a long period, a client pick on the purchase
# slips and the sales sheet of 5,000 lines. Not a test.
add_executable(salehistory_bench ${CMAKE_CURRENT_LIST_DIR}/salehistory_bench.cpp)
target_link_libraries(salehistory_bench PRIVATE shop_sales shop_documents shop_bench_fill shop_flags Qt6::Test)
target_compile_definitions(salehistory_bench PRIVATE SHOP_SERVER_EXE="$<TARGET_FILE:shop-server>")
add_dependencies(salehistory_bench shop-server)
