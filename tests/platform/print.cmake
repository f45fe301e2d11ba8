shop_add_test(tst_pdfdocument SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pdfdocument.cpp
  LIBS shop_platform shop_pdfcheck)
shop_add_test(tst_printservice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printservice.cpp
  LIBS shop_platform shop_print_testing shop_pdfcheck)
