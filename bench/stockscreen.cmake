# The stock screen's searches, filter, tap and whole-stock paint over a large shop's lists;
# prints the medians. Not a test.
add_executable(stock_bench ${CMAKE_CURRENT_LIST_DIR}/stock_bench.cpp)
target_link_libraries(stock_bench PRIVATE shop_stock shop_widgets shop_flags)
