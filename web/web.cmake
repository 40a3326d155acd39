# The browser build, after the show's libraries (show, gfx, sound, setup over platform_common and
# platform_terminal's code page and text colours) are defined as for every build: the web platform,
# the program as vartelio.js and vartelio.wasm, and the static site in build-web/site: the page,
# the script, the wasm, vartelio.s3m and the text screen's font.
set(VARTELIO_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_LIBRARY ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/library_web.js)
set(WEB_PRE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/storage_web.js)

vartelio_sources(PLATFORM_WEB platform/web/*.cpp)
add_library(platform_web STATIC ${PLATFORM_WEB})
target_link_libraries(platform_web PUBLIC platform_terminal)
vartelio_layer_check(platform_web platform_terminal)
target_link_options(layer_check_platform_web PRIVATE --js-library=${WEB_LIBRARY} -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=[web_sleep_until,web_yield,web_hold,web_next_key]")

add_executable(vartelio show/main.cpp web/probe.cpp web/flash_choice.cpp web/poster.cpp)
vartelio_program(vartelio platform_web)
set_target_properties(vartelio PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                      LINK_DEPENDS "${WEB_LIBRARY};${WEB_PRE}")
# The show's waits (retrace, key) keep their blocking shape: Asyncify unwinds the stack there and
# lets the browser run until the wait is over.
target_link_options(vartelio PRIVATE
  --js-library=${WEB_LIBRARY} --pre-js=${WEB_PRE}
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=[web_sleep_until,web_yield,web_hold,web_next_key]"
  -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,callMain]"
  "-sEXPORTED_FUNCTIONS=[_main,_vartelio_poster,_vartelio_text_memory,_vartelio_retraces,_vartelio_song_clock,_vartelio_note_rows,_vartelio_rows_noted,_vartelio_row_notes,_vartelio_gentle]")

# The site, as any static web server can serve it.
set(WEB_PAGE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
                   ${CMAKE_CURRENT_SOURCE_DIR}/web/page.css ${CMAKE_CURRENT_SOURCE_DIR}/web/flash-notice.js
                   ${CMAKE_CURRENT_SOURCE_DIR}/web/mirror.js)
set(WEB_FONT ${VARTELIO_WEB_DEPS}/font/default8x16.psf.gz)
add_custom_command(
  OUTPUT ${VARTELIO_SITE}/index.html ${VARTELIO_SITE}/vartelio.wasm ${VARTELIO_SITE}/cp437-8x16.psf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARTELIO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_FILES} ${VARTELIO_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vartelio> ${CMAKE_BINARY_DIR}/vartelio.wasm ${VARTELIO_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/vartelio.s3m ${VARTELIO_SITE}/
  COMMAND sh -c "gzip -dc '${WEB_FONT}' > '${VARTELIO_SITE}/cp437-8x16.psf'"
  COMMAND ${CMAKE_COMMAND} -E copy ${VARTELIO_WEB_DEPS}/font/copyright ${VARTELIO_SITE}/cp437-8x16.psf.copyright
  DEPENDS vartelio ${WEB_PAGE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/vartelio.s3m ${WEB_FONT}
  COMMENT "Assembling the site in ${VARTELIO_SITE}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${VARTELIO_SITE}/index.html ${VARTELIO_SITE}/vartelio.wasm)
