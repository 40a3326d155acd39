# Cross-building for 64-bit Windows with Debian's mingw-w64, posix thread variant (the win32 one
# has no std::mutex). Programs run here under wine, which CTest uses to start each test.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARTELIO_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARTELIO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARTELIO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VARTELIO_MINGW_HOST}-windres)
# Libraries are looked for only in the cross toolchain's own folder and in the prefix that
# scripts/windows-deps.sh builds them into (VARTELIO_WIN_PREFIX, also read from the environment
# so that CMake's own test projects see it).
if(NOT VARTELIO_WIN_PREFIX AND DEFINED ENV{VARTELIO_WIN_PREFIX})
  set(VARTELIO_WIN_PREFIX $ENV{VARTELIO_WIN_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VARTELIO_MINGW_HOST} ${VARTELIO_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(VARTELIO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VARTELIO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARTELIO_WINE})
endif()
