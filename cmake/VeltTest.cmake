# velt_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...])
# A GoogleTest program whose cases ctest lists one by one; every case runs with a
# fixed time zone unless ENV says otherwise.
function(velt_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "${VELT_TEST_ENV};${ARG_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
