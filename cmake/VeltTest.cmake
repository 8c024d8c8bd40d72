# velt_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [LOCK NAME])
# A GoogleTest program whose cases ctest lists one by one; every case runs with a
# fixed time zone unless ENV says otherwise. LOCK names a resource the cases hold while
# they run (ctest RESOURCE_LOCK), for tests that would disturb each other side by side.
#
# Cross-built for Windows, the program runs under Wine, where every start costs a
# good part of a second: ctest runs it once as a whole (one ctest test per program,
# its cases reported by GoogleTest), inside the Wine session of cmake/Wine.cmake.
#
# Without VELT_BUILD_TESTS the program is still defined (so that its folder can add to
# it) but built only on request, and no case is registered.
function(velt_add_gtest name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT VELT_BUILD_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(CMAKE_CROSSCOMPILING AND WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${VELT_TEST_ENV};${ARG_ENV}" ${lock}
      FIXTURES_REQUIRED wine
      TIMEOUT 600)
    return()
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "${VELT_TEST_ENV};${ARG_ENV}" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# velt_test_only(TARGET...): helper programs and libraries only the tests use; left out
# of the default build without VELT_BUILD_TESTS.
function(velt_test_only)
  if(NOT VELT_BUILD_TESTS)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()
