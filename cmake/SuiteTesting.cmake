include(GoogleTest)

# Under AddressSanitizer, the leak checker is told of the records the thread
# package keeps on purpose (cmake/lsan-suppressions.txt).
set(suite_test_environment "")
if(SUITE_SANITIZER STREQUAL "address")
  set(suite_test_environment
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0")
endif()

# suite_unit_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest binary and registers each of its tests with CTest.
function(suite_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "${suite_test_environment}")
endfunction()

# suite_e2e_cases(<program> <folder> [OWN_NETWORK])
# Registers every <folder>/*.case as one CTest test run by the shared runner;
# with OWN_NETWORK each case runs in a network namespace of its own, so that
# its servers' fixed ports never meet another case's (tests/e2e/runcase.py).
function(suite_e2e_cases program folder)
  cmake_parse_arguments(ARG "OWN_NETWORK" "" "" ${ARGN})
  set(network "")
  if(ARG_OWN_NETWORK)
    set(network "--own-network")
  endif()
  file(GLOB cases CONFIGURE_DEPENDS "${folder}/*.case")
  foreach(case ${cases})
    get_filename_component(case_name "${case}" NAME_WE)
    add_test(NAME "e2e.${program}.${case_name}"
             COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tests/e2e/runcase.py"
                     --bin "${CMAKE_BINARY_DIR}/bin"
                     --src "${CMAKE_SOURCE_DIR}"
                     --build "${CMAKE_BINARY_DIR}"
                     --platform "${TARGET_PLATFORM}"
                     ${network}
                     "${case}")
    set_tests_properties("e2e.${program}.${case_name}" PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                         ENVIRONMENT "${suite_test_environment}")
  endforeach()
endfunction()
