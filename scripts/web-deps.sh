#!/usr/bin/env bash
# What the browser build and its tests need, installed when missing: Debian's emscripten (with
# node-acorn, which its JavaScript optimiser needs), chromium and firefox-esr for the browser tests
# (with pulseaudio, the sound server firefox needs before it plays), dpkg-dev to
# unpack source packages; libxmp's source from Debian's source package and the CP437 console font
# from Debian's console-data, both unpacked into the build folder once and kept there; and the
# tests' node modules (puppeteer-core, driving the system chromium) from tests/web's lockfile,
# installed into BUILD_DIR/node.
#
#   scripts/web-deps.sh [BUILD_DIR]      (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}
cache=$build/deps
mkdir -p "$cache"

scripts/deps.sh emscripten node-acorn chromium firefox-esr pulseaudio dpkg-dev
# node and npm may come from elsewhere than Debian; Debian's are installed only when there are none.
command -v npm >/dev/null || scripts/deps.sh nodejs npm

# libxmp: Debian's source package, unpacked once (scripts/fetch-source.sh).
if [ ! -f "$cache/libxmp/include/xmp.h" ]; then
  rm -rf "$cache/libxmp"
  scripts/fetch-source.sh "$cache" libxmp
  [ -f "$cache/libxmp/include/xmp.h" ] || { echo "web-deps: libxmp source not unpacked" >&2; exit 1; }
fi

# The text screen's font: the PC's 8x16 font as console-data ships it (a PSF file with a Unicode
# table). Only the package is fetched; nothing is installed.
if [ ! -f "$cache/font/default8x16.psf.gz" ]; then
  rm -rf "$cache/font-deb" && mkdir -p "$cache/font-deb" "$cache/font"
  (cd "$cache/font-deb" && apt-get -o APT::Sandbox::User=root download -qq console-data)
  dpkg-deb -x "$cache"/font-deb/console-data_*.deb "$cache/font-deb/x"
  cp "$cache/font-deb/x/usr/share/consolefonts/default8x16.psf.gz" "$cache/font/"
  cp "$cache/font-deb/x/usr/share/doc/console-data/copyright" "$cache/font/copyright"
  rm -rf "$cache/font-deb"
fi

# The browser tests' node modules, exactly as locked, in the build folder (BUILD_DIR/node), so the
# source tree stays as checked out; no browser is downloaded.
node=$build/node
if [ ! -d "$node/node_modules/puppeteer-core" ] ||
   [ tests/web/package-lock.json -nt "$node/node_modules/.package-lock.json" ]; then
  mkdir -p "$node"
  cp tests/web/package.json tests/web/package-lock.json "$node/"
  (cd "$node" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
