# fenwright_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable; every TEST in it becomes a ctest test.
function(fenwright_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Listing the tests starts the program; under Wine on a busy machine that
  # alone can take longer than the default five seconds.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  fenwright_test_properties(${name} "${T_LABELS}")
endfunction()

# Gives the tests that discovery finds in <name> their labels and timeout.
# gtest_discover_tests' own PROPERTIES flattens a list of labels into the
# property list (labels after the first became property names, and the
# timeout was lost), so they are set by a script that ctest runs after the
# discovery's, on the list of tests it found.
function(fenwright_test_properties name labels)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${script}"
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES TIMEOUT 300 LABELS \"${labels}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
