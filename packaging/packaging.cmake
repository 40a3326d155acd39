# The installed program in Debian's layout for a game, and its .deb: the program in games/, the
# module and the text screen's font in share/games/vartelio, the desktop entry, hicolor icons made
# from the show's own pictures, AppStream metainfo, the manual page (section 6), the copyright
# file with the licences. `make install` and `make deb` drive it.

set(VARTELIO_INSTALL_BINDIR games CACHE STRING "Where the program is installed, under the prefix")
set(VARTELIO_INSTALL_DATADIR share/games/vartelio CACHE STRING "Where the module and the font are installed, under the prefix")
# The program finds its data relative to itself first (an install moved by DESTDIR, an unpacked
# package), then where this build installs it.
file(RELATIVE_PATH VARTELIO_DATA_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${VARTELIO_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VARTELIO_INSTALL_DATADIR})
# The Windows zip has no installed layout: the program runs from the folder it is unpacked in.
if(NOT WIN32)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platform/common/data_files.cpp
    DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/platform/common APPEND PROPERTY COMPILE_DEFINITIONS
    VARTELIO_DATA_FROM_PROGRAM="${VARTELIO_DATA_FROM_PROGRAM}"
    VARTELIO_DATA_FOLDER="${CMAKE_INSTALL_PREFIX}/${VARTELIO_INSTALL_DATADIR}")
endif()

# The font, taken from Debian's console-data once per build folder and put beside the program,
# where the window finds it in the build folder as it does in the installed data folder.
set(VARTELIO_FONT_DEPS ${CMAKE_BINARY_DIR}/deps/font)
if(NOT EXISTS ${VARTELIO_FONT_DEPS}/default8x16.psf.gz)
  execute_process(COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/font-deps.sh ${VARTELIO_FONT_DEPS} RESULT_VARIABLE font_result)
  if(NOT font_result EQUAL 0)
    message(WARNING "The text screen's font could not be taken from console-data: the window's setup screen shows colours only")
  endif()
endif()
set(VARTELIO_FONT ${CMAKE_BINARY_DIR}/cp437-8x16.psf)
set(VARTELIO_MAN ${CMAKE_BINARY_DIR}/packaging/vartelio.6.gz)
set(VARTELIO_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
# The release's date, for the metainfo's <releases>: NEWS.md's heading of this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS.md VARTELIO_RELEASE_HEADING REGEX "^## ${PROJECT_VERSION} \\([0-9-]+\\)$")
if(NOT VARTELIO_RELEASE_HEADING MATCHES "\\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)")
  message(FATAL_ERROR "NEWS.md has no heading \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for this version")
endif()
set(VARTELIO_RELEASE_DATE ${CMAKE_MATCH_1})
# A licence text as the body of a paragraph of the copyright file: each line indented by one
# space, an empty line as " .".
function(vartelio_dep5_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "[ \t\n]+$" "" text "${text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
vartelio_dep5_text(${CMAKE_SOURCE_DIR}/LICENSE VARTELIO_LICENSE_EXPAT)
vartelio_dep5_text(${CMAKE_SOURCE_DIR}/LICENSES/CC-BY-4.0.txt VARTELIO_LICENSE_CC_BY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
# The manual page's options and keys are made from the program's own tables by vartelio-docs
# (tools/docs/), so they say what --help says.
configure_file(${CMAKE_CURRENT_LIST_DIR}/vartelio.6 ${CMAKE_BINARY_DIR}/packaging/vartelio.6.template @ONLY)
if(TARGET vartelio-docs AND NOT CMAKE_CROSSCOMPILING)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/vartelio.6
    COMMAND vartelio-docs man ${CMAKE_BINARY_DIR}/packaging/vartelio.6.template ${CMAKE_BINARY_DIR}/packaging/vartelio.6
    DEPENDS vartelio-docs ${CMAKE_BINARY_DIR}/packaging/vartelio.6.template VERBATIM)
else()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/vartelio.6 ${CMAKE_BINARY_DIR}/packaging/vartelio.6 @ONLY)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.vartelio.vartelio.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/org.vartelio.vartelio.metainfo.xml @ONLY)
add_custom_command(
  OUTPUT ${VARTELIO_FONT}
  COMMAND sh -c "gzip -dc '${VARTELIO_FONT_DEPS}/default8x16.psf.gz' > '${VARTELIO_FONT}'"
  DEPENDS ${VARTELIO_FONT_DEPS}/default8x16.psf.gz VERBATIM)
# Compressed as Debian keeps them: best compression, no name or time stored.
add_custom_command(
  OUTPUT ${VARTELIO_MAN} ${VARTELIO_CHANGELOG}
  COMMAND sh -c "gzip -9nc '${CMAKE_BINARY_DIR}/packaging/vartelio.6' > '${VARTELIO_MAN}'"
  COMMAND sh -c "gzip -9nc '${CMAKE_BINARY_DIR}/packaging/changelog' > '${VARTELIO_CHANGELOG}'"
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/vartelio.6 ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(installed_data ALL DEPENDS ${VARTELIO_FONT} ${VARTELIO_MAN} ${VARTELIO_CHANGELOG})

install(TARGETS vartelio RUNTIME DESTINATION ${VARTELIO_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/vartelio.s3m ${VARTELIO_FONT} DESTINATION ${VARTELIO_INSTALL_DATADIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.vartelio.vartelio.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.vartelio.vartelio.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${VARTELIO_ICON_DIR}/ DESTINATION share/icons/hicolor)
install(FILES ${VARTELIO_MAN} DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${VARTELIO_CHANGELOG} DESTINATION share/doc/vartelio)

# The .deb (cpack -G DEB, run by `make deb` in a build configured for /usr): its dependencies are
# those dpkg-shlibdeps finds for the program's libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vartelio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The vartelio maintainers <maintainers@users.noreply.c-seed-1c2f381a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music-synchronised picture show in 256 colours")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A picture show from the mid-1990s: title cards, captions, portraits with
name labels, fades, white flashes and a flickering colour in a 320x200
256-colour window, timed scene by scene by the song clock of its Scream
Tracker 3 module. A first-run setup screen asks for the sound settings.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
# Every member of the .deb dated at the last commit: cpack's archives take SOURCE_DATE_EPOCH.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-dates.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${VARTELIO_SOURCE_DATE_EPOCH})\nendif()\n")
include(CPack)
