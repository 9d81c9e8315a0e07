# Compiler cache, warnings, sanitizers and the project-wide Qt text rules.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(LECTERN_WERROR)
  add_compile_options(-Werror)
endif()

if(LECTERN_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
endif()

# Everything is instrumented for libFuzzer; each fuzz target links the fuzzer's main itself.
if(LECTERN_FUZZ)
  set(sanitizers -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
endif()

# Every text's encoding is a choice: no silent const char* to QString conversions.
add_compile_definitions(QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_CAST_TO_ASCII
                        QT_USE_QSTRINGBUILDER)

# Adds a static library for one folder of src/. Its users see only its own headers, under
# their src/ path ("core/gbk.h"): each library gets an include root of its own in the build
# tree, so that a header of a library not named on the link line is not found.
#   HEADERS_IN  folders below src/ whose headers belong to it (default: the current folder)
function(lectern_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;HEADERS_IN" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(NOT ARG_HEADERS_IN)
    file(RELATIVE_PATH ARG_HEADERS_IN "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${root}")
  foreach(folder IN LISTS ARG_HEADERS_IN)
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
    file(MAKE_DIRECTORY "${root}/${folder}")
    foreach(header IN LISTS headers)
      get_filename_component(header_name "${header}" NAME)
      file(CREATE_LINK "${header}" "${root}/${folder}/${header_name}" SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# Adds one test executable for a library, labelled for `ctest -L`.
#   LABEL     its labels (the library's area; "db" when every test needs the database)
#   DB_TESTS  a gtest filter of the tests that need PostgreSQL and lectern-server: they get
#             the label "db" as well, so that `ctest -LE db` runs without services
function(lectern_add_test_suite name)
  cmake_parse_arguments(ARG "" "DB_TESTS" "LABEL;SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  if(ARG_DB_TESTS)
    _lectern_discover_tests(${name} ${name}_TESTS "-${ARG_DB_TESTS}" "${ARG_LABEL}")
    _lectern_discover_tests(${name} ${name}_DB_TESTS "${ARG_DB_TESTS}" "${ARG_LABEL};db")
  else()
    _lectern_discover_tests(${name} ${name}_TESTS "" "${ARG_LABEL}")
  endif()
endfunction()

# gtest_discover_tests hands PROPERTIES on as a flat list, which splits a list of labels:
# the labels are set by a file of our own that ctest reads after the discovered tests.
function(_lectern_discover_tests name list filter labels)
  gtest_discover_tests(${name} TEST_FILTER "${filter}" TEST_LIST ${list} DISCOVERY_TIMEOUT 60)
  set(label_file "${CMAKE_CURRENT_BINARY_DIR}/${list}_labels.cmake")
  file(WRITE "${label_file}"
       "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_file}")
endfunction()
