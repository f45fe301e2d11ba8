# PDF documents (described as data, painted with QPainter), Code 128 and QR codes, the print
# service and the print preview.
target_sources(shop_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/barcode.h ${CMAKE_CURRENT_LIST_DIR}/barcode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdfdocument.h ${CMAKE_CURRENT_LIST_DIR}/pdfdocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printservice.h ${CMAKE_CURRENT_LIST_DIR}/systemprintservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagepreview.h ${CMAKE_CURRENT_LIST_DIR}/pagepreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdffonts.qrc)
target_link_libraries(shop_platform PUBLIC Qt6::PrintSupport Qt6::Pdf PRIVATE zint)

# A print service that records requests instead of opening dialogs, for the tests of every
# screen that prints.
add_library(shop_print_testing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/recordingprintservice.h
  ${CMAKE_CURRENT_LIST_DIR}/recordingprintservice.cpp)
target_link_libraries(shop_print_testing PUBLIC shop_platform shop_flags)
