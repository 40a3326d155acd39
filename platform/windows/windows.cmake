# The Windows build (cmake/mingw-w64.cmake, `make windows`): SDL2, libxmp and libpng from the
# prefix that scripts/windows-deps.sh cross-builds, a statically linked C++ runtime, and the tests
# run under wine. The Windows files themselves are platform/windows/ (its CMakeLists.txt) and the
# tools' *_windows.cpp.
if(NOT VARTELIO_WIN_PREFIX)
  set(VARTELIO_WIN_PREFIX ${CMAKE_BINARY_DIR}/deps/prefix)
endif()
set(VARTELIO_WIN_PREFIX ${VARTELIO_WIN_PREFIX} CACHE PATH "Where scripts/windows-deps.sh put the libraries")
list(APPEND CMAKE_FIND_ROOT_PATH ${VARTELIO_WIN_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${VARTELIO_WIN_PREFIX})

# Only the C++ runtime is linked in; SDL2 and libxmp stay DLLs beside the program. SDL2's own
# link line (SDL2main, -mwindows) would hide the console the dialog and the error lines use, so
# the program keeps its own main and SDL is told so.
add_link_options(-static)
add_compile_definitions(SDL_MAIN_HANDLED _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VARTELIO_WIN_PREFIX}/include/SDL2
  INTERFACE_LINK_LIBRARIES "${VARTELIO_WIN_PREFIX}/lib/libSDL2.dll.a;winmm")
add_library(PkgConfig::XMP INTERFACE IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VARTELIO_WIN_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "${VARTELIO_WIN_PREFIX}/lib/libxmp.dll.a")
set(VARTELIO_WIN_DLLS ${VARTELIO_WIN_PREFIX}/bin/SDL2.dll ${VARTELIO_WIN_PREFIX}/bin/libxmp.dll)
file(COPY ${VARTELIO_WIN_DLLS} DESTINATION ${CMAKE_BINARY_DIR})
# zlib, under libpng, is linked in too.
set(ZLIB_LIBRARY /usr/${VARTELIO_MINGW_HOST}/lib/libz.a CACHE FILEPATH "zlib for libpng")

# Tests of what Windows does not have, by file: each name and why it is left out.
set(VARTELIO_LINUX_ONLY_TESTS
  # a real terminal driven through tmux (the console's own test is tests/windows/program.sh)
  tests/setup_terminal_tests.cpp
  # fork, a file-size and a thread limit (setrlimit), FIFOs, POSIX signals sent to a child
  tests/faults_tests.cpp
  # the program run with fork and setrlimit, signals sent to it, ffmpeg as a shell script
  tests/capture_program_tests.cpp
  # FIFOs, links to devices, file-size and file-handle limits, another user (the Windows file
  # layer's own cases are in tests/windows/files_windows_tests.cpp)
  tests/config_tests.cpp
)

# Tests of what Windows does not have, by name (a GoogleTest filter).
string(JOIN ":" VARTELIO_TEST_FILTER
  # std::raise(SIGTERM): the C runtime's default for it ends the program with 3; what stands in for
  # a SIGTERM on Windows, the console's close, is taken by the control-event handler instead
  ShowExit.SigtermEndsLikeEscWith143
  # rows for a FIFO and /proc/self/mem (tests/windows/files_windows_tests.cpp has a folder and NUL)
  KitTest.LoaderCodes
  # a row for /dev/zero as the module
  CaptureRun.AMissingOrBrokenModuleIsTheCapturesOwnError
  # symbolic links, which Windows gives only to a privileged user
  SetupInFolder.ALinkToNothingBringsTheDialogAndTheSaveReplacesIt
  CaptureRun.AFramesLinkInTheOutputFolderIsRefusedAndNothingGoesThroughIt
  # rows for a FIFO, a link to /dev/null, the current folder removed and another user (the
  # Windows start-up check's cases are in tests/windows/files_windows_tests.cpp)
  SetupInFolder.WhatNoSaveCouldReplaceIsSaidBeforeTheQuestions
  # the installed layout of the Linux package (/usr/share, XDG_CONFIG_HOME, HOME); on Windows the
  # module and MIDAS.CFG are in the current folder
  Folders.TheCurrentFolderWithTheModuleOrTheInstalledLayout)
set(VARTELIO_TEST_FILTER "-${VARTELIO_TEST_FILTER}")
# Tests of the Windows pieces themselves.
set(VARTELIO_PLATFORM_TESTS windows/*_tests.cpp)

# The capture and the tests write files through the C library's POSIX names; these are the
# Windows meanings (binary files, descriptors not inherited by ffmpeg).
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/posix_shim.h")

# Every test runs under wine, in a wine prefix of the build's own, without its debug chatter;
# tests/windows/wine-run.sh starts again a program that wine ended before it ran.
find_program(VARTELIO_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    VARTELIO_WINE=${VARTELIO_WINE} bash ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh)

# The zip a Windows user unpacks: the program and the capture tool, the DLLs beside them, the
# module, a short README and the licences of everything inside (packaging/notices.cmake), packed
# the same way every time from the same commit (packaging/pack-zip.sh).
set(VARTELIO_ZIP ${CMAKE_BINARY_DIR}/vartelio-${PROJECT_VERSION}-win64.zip)
set(VARTELIO_ZIP_DIR ${CMAKE_BINARY_DIR}/zip/vartelio)
set(VARTELIO_SOURCES_DIR ${CMAKE_BINARY_DIR}/deps/src)
add_custom_command(
  OUTPUT ${VARTELIO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${VARTELIO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARTELIO_ZIP_DIR}/licences
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vartelio> $<TARGET_FILE:vartelio-capture> ${VARTELIO_WIN_DLLS}
          ${CMAKE_SOURCE_DIR}/vartelio.s3m ${VARTELIO_ZIP_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/README.txt ${VARTELIO_ZIP_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VARTELIO_SOURCES_DIR}/libsdl2/debian/copyright ${VARTELIO_ZIP_DIR}/licences/SDL2.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VARTELIO_SOURCES_DIR}/libxmp/debian/copyright ${VARTELIO_ZIP_DIR}/licences/libxmp.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${VARTELIO_SOURCES_DIR}/libpng1.6/debian/copyright ${VARTELIO_ZIP_DIR}/licences/libpng.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/libz-mingw-w64-dev/copyright ${VARTELIO_ZIP_DIR}/licences/zlib.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright ${VARTELIO_ZIP_DIR}/licences/gcc-runtime.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-common/copyright ${VARTELIO_ZIP_DIR}/licences/mingw-w64-runtime.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/README.md ${VARTELIO_ZIP_DIR}/licences/pictures.md
  COMMAND ${CMAKE_COMMAND} -DKIND=windows -DDEST=${VARTELIO_ZIP_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DLIBS=${VARTELIO_SOURCES_DIR} -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/packaging/notices.cmake
  # strip writes the time into a program's header: the last commit's.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VARTELIO_SOURCE_DATE_EPOCH}
          ${VARTELIO_MINGW_HOST}-strip --strip-all ${VARTELIO_ZIP_DIR}/vartelio.exe ${VARTELIO_ZIP_DIR}/vartelio-capture.exe
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VARTELIO_SOURCE_DATE_EPOCH}
          ${VARTELIO_MINGW_HOST}-strip --strip-unneeded ${VARTELIO_ZIP_DIR}/SDL2.dll ${VARTELIO_ZIP_DIR}/libxmp.dll
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/pack-zip.sh ${VARTELIO_ZIP_DIR} ${VARTELIO_ZIP} ${VARTELIO_SOURCE_DATE_EPOCH}
  DEPENDS vartelio vartelio-capture ${CMAKE_CURRENT_LIST_DIR}/README.txt ${CMAKE_SOURCE_DIR}/vartelio.s3m
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/notices.cmake ${CMAKE_SOURCE_DIR}/packaging/pack-zip.sh
  COMMENT "Packing ${VARTELIO_ZIP}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${VARTELIO_ZIP})
