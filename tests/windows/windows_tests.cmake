# The Windows build's tests (label `windows`), run by CTest with the rest: `make windows`
# cross-builds the program, the zip and the test suite first into this build's win/ (installing
# mingw-w64 and wine, building the libraries once), then the suite runs under wine with its own
# CTest (suite.sh: one wineserver for the whole suite), and the real program from the zip under wine
# with an X server and a sound server of its own (program.sh).
option(VARTELIO_WINDOWS_TESTS "Cross-build for Windows and test it under wine as part of the tests" ON)
if(NOT VARTELIO_WINDOWS_TESTS OR VARTELIO_SANITIZE OR VARTELIO_FUZZ OR WIN32)
  return()
endif()

set(VARTELIO_WIN_BUILD ${CMAKE_BINARY_DIR}/win)
find_program(MAKE_PROGRAM NAMES make gmake REQUIRED)
add_test(NAME windows_build COMMAND ${MAKE_PROGRAM} --no-print-directory windows WIN_BUILD=${VARTELIO_WIN_BUILD}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(windows_build PROPERTIES FIXTURES_SETUP windows_build TIMEOUT 1800 LABELS windows)

# The suite's own tests run four at a time inside this one.
add_test(NAME windows_suite COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/suite.sh ${VARTELIO_WIN_BUILD} -j 4
         --output-on-failure --timeout 600)
set_tests_properties(windows_suite PROPERTIES FIXTURES_REQUIRED windows_build TIMEOUT 1800 PROCESSORS 4
                     RESOURCE_LOCK wine LABELS windows ENVIRONMENT "VARTELIO_CTEST=${CMAKE_CTEST_COMMAND}")
add_test(NAME windows_program COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program.sh ${VARTELIO_WIN_BUILD})
# The real program plays in real time, as the browser's real-time test does: on a machine of two
# cores the two together starve each other's clocks (a firefox page fell 20 s behind beside it),
# and a build beside it (the page's, compiled on every core) made it miss its waits, so it runs
# with nothing else of the suite beside it.
set_tests_properties(windows_program PROPERTIES FIXTURES_REQUIRED windows_build TIMEOUT 300
                     RESOURCE_LOCK "wine;browser" RUN_SERIAL TRUE LABELS windows)
