# velt_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [LOCK NAME])
# A GoogleTest program whose cases ctest lists one by one; every case runs with a
# fixed time zone unless ENV says otherwise. LOCK names a resource the cases hold while
# they run (ctest RESOURCE_LOCK), for tests that would disturb each other side by side.
function(velt_add_gtest name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "${VELT_TEST_ENV};${ARG_ENV}" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()
