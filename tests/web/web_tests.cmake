# The browser tests (label `web`), run by CTest with the rest: `make web` builds the site first
# into this build's web/ (installing emscripten, the browsers and the tests' node modules when
# missing; the node modules go to web/node, so the source tree is only read), then each tests/web/*.test.mjs
# runs under node's test runner against Debian's chromium and again against its firefox-esr. The
# native programs they compare the page with (vartelio-capture, dialog_reference) come from this
# build.
option(VARTELIO_WEB_TESTS "Build the web site and test it in chromium as part of the tests" ON)
if(NOT VARTELIO_WEB_TESTS OR VARTELIO_SANITIZE OR VARTELIO_FUZZ)
  return()
endif()

add_executable(dialog_reference ${CMAKE_CURRENT_LIST_DIR}/dialog_reference.cpp)
vartelio_program(dialog_reference platform_headless)

find_program(MAKE_PROGRAM NAMES make gmake REQUIRED)
set(VARTELIO_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
add_test(NAME web_site COMMAND ${MAKE_PROGRAM} --no-print-directory web WEB_BUILD=${VARTELIO_WEB_BUILD}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(web_site PROPERTIES FIXTURES_SETUP web_site TIMEOUT 1200 LABELS web)

file(GLOB WEB_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
foreach(test_file IN LISTS WEB_TESTS)
  get_filename_component(name ${test_file} NAME_WE)
  # Each file in chromium (web_NAME) and in firefox-esr (web_NAME_firefox).
  foreach(browser IN ITEMS chromium firefox)
    set(test_name web_${name})
    if(browser STREQUAL "firefox")
      set(test_name web_${name}_firefox)
    endif()
    add_test(NAME ${test_name} COMMAND node --test ${test_file} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED web_site RESOURCE_LOCK browser TIMEOUT 600 LABELS web
      ENVIRONMENT "VARTELIO_BROWSER=${browser};VARTELIO_CAPTURE=$<TARGET_FILE:vartelio-capture>;VARTELIO_DIALOG_REFERENCE=$<TARGET_FILE:dialog_reference>;VARTELIO_SITE=${VARTELIO_WEB_BUILD}/site;VARTELIO_NODE_MODULES=${VARTELIO_WEB_BUILD}/node/node_modules")
  endforeach()
endforeach()
# The real-time tests measure the page's pace against the clock (the player's, the sound played
# after a pause): nothing else runs beside them.
set_tests_properties(web_realtime web_realtime_firefox web_player web_player_firefox PROPERTIES RUN_SERIAL TRUE)
