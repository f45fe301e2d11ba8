# One interface target with the project's compile flags; every target links it.
add_library(shop_flags INTERFACE)
target_compile_features(shop_flags INTERFACE cxx_std_20)
# The program's version, from project(): "settings/version.h" in the build folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
  ${PROJECT_BINARY_DIR}/generated/settings/version.h @ONLY)
target_include_directories(shop_flags INTERFACE ${PROJECT_BINARY_DIR}/generated)
target_compile_options(shop_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)

# The presets (CMakePresets.json) turn these on; a plain configure keeps warnings as warnings.
option(SHOP_WERROR "Treat every compiler warning as an error" OFF)
option(SHOP_SHADOW_WARNINGS "Warn where a name hides another of the same name" OFF)
set(SHOP_SANITIZE "" CACHE STRING
  "Comma-separated sanitizers every target is built with (e.g. address,undefined)")
if(SHOP_WERROR)
  add_compile_options(-Werror)
endif()
if(SHOP_SHADOW_WARNINGS)
  # GCC's plain -Wshadow also flags every constructor parameter named after the field it
  # initialises, which the record and document classes do throughout on purpose; its local
  # form keeps the names that hide another local or a parameter (lambdas, loops). Clang's
  # -Wshadow leaves constructor parameters alone and also flags locals that hide a field.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wshadow=local)
  else()
    add_compile_options(-Wshadow)
  endif()
endif()
if(SHOP_SANITIZE)
  # Every target, including those that do not link shop_flags, so that no object is left
  # uninstrumented; a sanitizer finding stops the run instead of scrolling past.
  add_compile_options(-fsanitize=${SHOP_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SHOP_SANITIZE})
endif()
target_compile_definitions(shop_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER)

# shop_add_test(NAME SOURCES ... LIBS ...): one Qt Test executable registered with CTest,
# run offscreen so widget tests need no display.
function(shop_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE shop_flags Qt6::Test ${T_LIBS})
  # Widget tests check every dialog the program shows (tests/support/dialogwatch.cpp).
  get_filename_component(_folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(TARGET shop_dialog_watch AND _folder MATCHES "^(access|accounts|admin|app|counter|documents|platform|sales|shell|stock|widgets)$")
    target_link_libraries(${name} PRIVATE shop_dialog_watch)
  endif()
  # Tests may build texts from string literals; other char* still needs an explicit decode.
  target_compile_options(${name} PRIVATE -UQT_NO_CAST_FROM_ASCII -DQT_RESTRICTED_CAST_FROM_ASCII)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 300)
endfunction()
