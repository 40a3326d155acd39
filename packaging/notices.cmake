# The licences a package carries beside what it ships, for the Windows zip and the web site:
# vartelio's own LICENSE, the pictures' and the music's CC-BY-4.0, the full licence texts of the
# libraries and the font inside, and licences/README.txt saying which file is under which.
#   cmake -DKIND=windows|web -DDEST=folder -DSOURCE_DIR=... -DLIBS=folder -DVERSION=x.y.z -P notices.cmake
# LIBS holds the libraries' unpacked sources (Windows: deps/src with libsdl2, libxmp, libpng1.6;
# web: deps with libxmp).
foreach(name KIND DEST SOURCE_DIR LIBS VERSION)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "notices.cmake: ${name} is not given")
  endif()
endforeach()

set(licences ${DEST}/licences)
file(MAKE_DIRECTORY ${licences})
function(take from to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "notices.cmake: ${from} is missing; it is a licence the package must carry")
  endif()
  configure_file(${from} ${to} COPYONLY)
endfunction()
take(${SOURCE_DIR}/LICENSES/CC-BY-4.0.txt ${licences}/CC-BY-4.0.txt)

if(KIND STREQUAL "windows")
  take(${SOURCE_DIR}/LICENSE ${DEST}/LICENSE.txt)
  take(${LIBS}/libsdl2/LICENSE.txt ${licences}/SDL2-LICENSE.txt)
  take(${LIBS}/libxmp/docs/COPYING.LIB ${licences}/libxmp-COPYING.LIB.txt)
  take(${LIBS}/libpng1.6/LICENSE ${licences}/libpng-LICENSE.txt)
  set(text "vartelio ${VERSION} for Windows: what is in this folder, and under which licence
==============================================================================

vartelio.exe, vartelio-capture.exe, README.txt
    The vartelio project's own program: MIT, ../LICENSE.txt. The C++ runtime linked into them
    (GCC's libstdc++ and the mingw-w64 runtime): gcc-runtime.txt, mingw-w64-runtime.txt.
vartelio.s3m, and the pictures inside vartelio.exe
    CC-BY-4.0 (CC-BY-4.0.txt), attribution \"the vartelio project\"; pictures.md says what
    each picture is and how it was made.
SDL2.dll
    SDL2: Zlib (SDL2-LICENSE.txt); SDL2.txt lists the licences of its parts.
libxmp.dll
    libxmp: LGPL-2.1-or-later (libxmp-COPYING.LIB.txt, libxmp.txt). It is a DLL of its own: it
    may be replaced by another build of libxmp of the same interface.
zlib and libpng, linked into vartelio-capture.exe
    zlib: Zlib (zlib.txt); libpng: the PNG Reference Library License version 2
    (libpng-LICENSE.txt, libpng.txt).

The source of this build is vartelio-${VERSION}.tar.gz, released beside this zip (`make dist`).
")
elseif(KIND STREQUAL "web")
  take(${SOURCE_DIR}/LICENSE ${DEST}/LICENSE)
  take(${LIBS}/libxmp/docs/COPYING.LIB ${licences}/libxmp-COPYING.LIB.txt)
  take(${LIBS}/libxmp/debian/copyright ${licences}/libxmp.txt)
  take(/usr/share/common-licenses/GPL-2 ${licences}/GPL-2.txt)
  set(text "vartelio ${VERSION} in a web page: what is on this site, and under which licence
==============================================================================

index.html, page.js, page.css, flash-notice.js, mirror.js, vartelio.js, and vartelio.wasm but
    libxmp in it
    The vartelio project's own program and page: MIT, ../LICENSE.
vartelio.s3m, and the pictures inside vartelio.wasm
    CC-BY-4.0 (CC-BY-4.0.txt), attribution \"the vartelio project\".
libxmp, compiled into vartelio.wasm
    LGPL-2.1-or-later (libxmp-COPYING.LIB.txt, libxmp.txt). The whole source of this site is
    vartelio-${VERSION}.tar.gz (`make dist`); `make web` builds it again, with a changed libxmp
    too, from the libxmp source it unpacks into build-web/deps/libxmp.
cp437-8x16.psf
    The PC's 8x16 console font from Debian's console-data package, unchanged but decompressed:
    GPL-2.0-only (../cp437-8x16.psf.copyright, GPL-2.txt).
")
else()
  message(FATAL_ERROR "notices.cmake: KIND is windows or web, not ${KIND}")
endif()
file(WRITE ${licences}/README.txt "${text}")
