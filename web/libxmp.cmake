# libxmp for the browser build, compiled unchanged from Debian's source package, which
# scripts/web-deps.sh unpacks into the build folder once; the objects stay there between builds.
# It stands in for the pkg-config libxmp of the native build, under the same target name.
enable_language(C)
set(VARTELIO_WEB_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "Where scripts/web-deps.sh unpacked libxmp and the font")
set(XMP_DIR ${VARTELIO_WEB_DEPS}/libxmp)
if(NOT EXISTS ${XMP_DIR}/include/xmp.h)
  message(FATAL_ERROR "libxmp's source is missing: run scripts/web-deps.sh ${CMAKE_BINARY_DIR}")
endif()
file(GLOB XMP_SOURCES ${XMP_DIR}/src/*.c ${XMP_DIR}/src/loaders/*.c ${XMP_DIR}/src/loaders/prowizard/*.c
                      ${XMP_DIR}/src/depackers/*.c)
# The library's own Makefile leaves these ProWizard sources out of the build.
list(FILTER XMP_SOURCES EXCLUDE REGEX "/prowizard/(pm|pm01|pm20|pm40|pp30)\\.c$")
add_library(xmp_web STATIC ${XMP_SOURCES})
target_include_directories(xmp_web PUBLIC ${XMP_DIR}/include PRIVATE ${XMP_DIR}/src)
target_compile_options(xmp_web PRIVATE -w -O2)
# Its header's visibility branch: the emscripten one includes emscripten.h inside extern "C".
target_compile_definitions(xmp_web PUBLIC XMP_SYM_VISIBILITY)
add_library(PkgConfig::XMP ALIAS xmp_web)
