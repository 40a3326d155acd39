# The installed desktop program's tests (label `desktop`): the setup dialog and the player's keys in
# the window (Xvfb, XTest), the install into a DESTDIR, and the .deb with its checks.
find_package(X11)
if(X11_FOUND AND X11_XTest_FOUND)
  add_executable(desktop_tests ${CMAKE_CURRENT_LIST_DIR}/window_dialog_tests.cpp ${CMAKE_CURRENT_LIST_DIR}/player_window_tests.cpp)
  vartelio_program(desktop_tests platform_headless)
  target_link_libraries(desktop_tests PRIVATE platform_terminal capture_kit X11::X11 X11::Xtst GTest::gtest GTest::gtest_main)
  target_compile_definitions(desktop_tests PRIVATE
    VARTELIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VARTELIO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(desktop_tests vartelio installed_data)
  # The window tests type into real windows and time what they see: one at a time.
  gtest_discover_tests(desktop_tests WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop_window)
  # The window's two presenting paths side by side in an Xvfb of the test's own.
  add_executable(presenter_tests ${CMAKE_CURRENT_LIST_DIR}/presenter_tests.cpp)
  target_link_libraries(presenter_tests PRIVATE platform_sdl GTest::gtest GTest::gtest_main)
  # Each window size opens a GL renderer: Mesa and D-Bus keep small allocations of their own to
  # the end, which LeakSanitizer would count as ours; every other check of the sanitizers stays.
  gtest_discover_tests(presenter_tests WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop ENVIRONMENT "ASAN_OPTIONS=abort_on_error=0:detect_leaks=0")
else()
  message(WARNING "libX11 and libXtst are missing: the window's setup dialog is not tested (scripts/deps.sh test installs them)")
endif()

add_test(NAME desktop_install COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_install PROPERTIES TIMEOUT 300 LABELS desktop)
# The package is built without sanitizers, as it ships: not part of a sanitizer build's tests.
if(NOT VARTELIO_SANITIZE)
  add_test(NAME desktop_deb COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb.test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(desktop_deb PROPERTIES TIMEOUT 1200 LABELS desktop)
  # The .deb, the Windows zip and the web site each built twice in fresh clones of the commit and
  # compared byte for byte, with the version checked in each (long: see HACKING.md). The clones
  # take the libraries the Windows and web builds made, so it comes after them, and it builds
  # beside no real-time test.
  add_test(NAME reproducible_packages COMMAND bash ${PROJECT_SOURCE_DIR}/tests/reproducible.test.sh
           ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/reproducible)
  set_tests_properties(reproducible_packages PROPERTIES LABELS long TIMEOUT 3600 SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED "windows_build;web_site" RESOURCE_LOCK "wine;browser"
                       ENVIRONMENT "VARTELIO_WIN_DEPS=${CMAKE_BINARY_DIR}/win/deps;VARTELIO_WEB_DEPS=${CMAKE_BINARY_DIR}/web/deps")
endif()

add_test(NAME desktop_sound_server COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sound_server.test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_sound_server PROPERTIES TIMEOUT 120 LABELS desktop)
