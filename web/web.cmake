# The browser build (configured with emcmake; `make web` does it all): libxmp compiled from
# Debian's source package, the show's own show/, gfx/ and sound/ code and platform/common as they
# are, over platform/web; the program as vartelio.js and vartelio.wasm, and the static site in
# build-web/site: the page, the script, the wasm, vartelio.s3m and the text screen's font.
enable_language(C)
set(VARTELIO_WEB_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "Where scripts/web-deps.sh unpacked libxmp and the font")
set(VARTELIO_SITE ${CMAKE_BINARY_DIR}/site)
if(NOT EXISTS ${VARTELIO_WEB_DEPS}/libxmp/include/xmp.h)
  message(FATAL_ERROR "libxmp's source is missing: run scripts/web-deps.sh ${CMAKE_BINARY_DIR}")
endif()

# libxmp, unchanged, into the build folder once (the sources do not change between builds).
set(XMP_DIR ${VARTELIO_WEB_DEPS}/libxmp)
file(GLOB XMP_SOURCES ${XMP_DIR}/src/*.c ${XMP_DIR}/src/loaders/*.c ${XMP_DIR}/src/loaders/prowizard/*.c
                      ${XMP_DIR}/src/depackers/*.c)
# The library's own Makefile leaves these ProWizard sources out of the build.
list(FILTER XMP_SOURCES EXCLUDE REGEX "/prowizard/(pm|pm01|pm20|pm40|pp30)\\.c$")
add_library(xmp_web STATIC ${XMP_SOURCES})
target_include_directories(xmp_web PUBLIC ${XMP_DIR}/include PRIVATE ${XMP_DIR}/src)
target_compile_options(xmp_web PRIVATE -w -O2)
# Its header's visibility branch: the emscripten one includes emscripten.h inside extern "C".
target_compile_definitions(xmp_web PUBLIC XMP_SYM_VISIBILITY)

function(vartelio_web_sources out)
  set(files)
  foreach(pattern IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

vartelio_web_sources(PLATFORM_COMMON platform/common/*.cpp)
vartelio_web_sources(PLATFORM_WEB platform/web/*.cpp)
add_library(platform_common STATIC ${PLATFORM_COMMON})
target_include_directories(platform_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_library(platform_web STATIC ${PLATFORM_WEB})
target_link_libraries(platform_web PUBLIC platform_common)

vartelio_web_sources(CORE_SOURCES show/*.cpp gfx/*.cpp sound/*.cpp)
list(FILTER CORE_SOURCES EXCLUDE REGEX ".*/show/main\\.cpp$")
add_library(vartelio_core STATIC ${CORE_SOURCES})
target_include_directories(vartelio_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(vartelio_core PUBLIC platform_common xmp_web)
include(${CMAKE_CURRENT_SOURCE_DIR}/assets/assets.cmake)

set(WEB_LIBRARY ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/library_web.js)
set(WEB_PRE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/storage_web.js)
add_executable(vartelio show/main.cpp web/probe.cpp)
target_link_libraries(vartelio PRIVATE vartelio_core platform_web)
set_target_properties(vartelio PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      LINK_DEPENDS "${WEB_LIBRARY};${WEB_PRE}")
# The show's waits (retrace, key) keep their blocking shape: Asyncify unwinds the stack there and
# lets the browser run until the wait is over.
target_link_options(vartelio PRIVATE
  --js-library=${WEB_LIBRARY} --pre-js=${WEB_PRE}
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=[web_sleep_until,web_yield,web_hold,web_next_key]"
  -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,callMain]" "-sEXPORTED_FUNCTIONS=[_main,_vartelio_start_screen,_vartelio_text_memory,_vartelio_retraces,_vartelio_song_clock,_vartelio_note_rows,_vartelio_rows_noted,_vartelio_row_notes]")

# The site, as any static web server can serve it.
set(WEB_PAGE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
                   ${CMAKE_CURRENT_SOURCE_DIR}/web/page.css)
set(WEB_FONT ${VARTELIO_WEB_DEPS}/font/default8x16.psf.gz)
add_custom_command(
  OUTPUT ${VARTELIO_SITE}/index.html ${VARTELIO_SITE}/vartelio.wasm ${VARTELIO_SITE}/cp437-8x16.psf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARTELIO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_FILES} ${VARTELIO_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vartelio> ${CMAKE_BINARY_DIR}/vartelio.wasm ${VARTELIO_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/vartelio.s3m ${VARTELIO_SITE}/
  COMMAND sh -c "gzip -dc '${WEB_FONT}' > '${VARTELIO_SITE}/cp437-8x16.psf'"
  DEPENDS vartelio ${WEB_PAGE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/vartelio.s3m ${WEB_FONT}
  COMMENT "Assembling the site in ${VARTELIO_SITE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${VARTELIO_SITE}/index.html ${VARTELIO_SITE}/vartelio.wasm)
