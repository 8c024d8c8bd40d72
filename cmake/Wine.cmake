# Running the Windows test programs under Wine. Each build folder has a Wine prefix of
# its own (wine-prefix/), made once by wineboot; cmake/wine-run.sh starts a program in
# it with Wine's debug output off. A new prefix, and a first start without a running
# wineserver, take seconds each: the ctest fixture "wine" makes the prefix when it is
# missing and keeps one wineserver running for the whole ctest run, and its clean-up
# stops the server and whatever a test left running in the prefix.
set(VELT_WINE_LOADER "${CMAKE_CROSSCOMPILING_EMULATOR}")
if(NOT VELT_WINE_LOADER)
  set(VELT_WINE_LOADER /usr/lib/wine/wine64)
endif()
set(VELT_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(VELT_WINE_RUN "${PROJECT_SOURCE_DIR}/cmake/wine-run.sh")

# Every target made from here on runs through the wrapper, in this folder's prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env "WINEPREFIX=${VELT_WINEPREFIX}" "VELT_WINE_LOADER=${VELT_WINE_LOADER}"
    ${VELT_WINE_RUN})

enable_testing()
add_test(NAME wine.session_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start-session)
add_test(NAME wine.session_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop-session)
set_tests_properties(wine.session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine.session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
