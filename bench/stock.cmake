# The purchase entry's barcode lookup per keystroke over a large shop's lists; prints the
# medians. Not a test.
add_executable(lookup_bench ${CMAKE_CURRENT_LIST_DIR}/lookup_bench.cpp)
target_link_libraries(lookup_bench PRIVATE shop_stock shop_flags)
