# Building the roll ticket PDF of a 30-line cart; prints the median time. Not a test.
add_executable(ticket_bench ${CMAKE_CURRENT_LIST_DIR}/ticket_bench.cpp)
target_link_libraries(ticket_bench PRIVATE shop_documents shop_flags)
