#!/usr/bin/env bash
# What the Windows build and its tests need, installed when missing: Debian's mingw-w64 (its posix
# thread variant, where std::mutex and std::thread exist) with its zlib, wine64 to run the results,
# zip, and what the real program's test runs it with (Xvfb, xdotool, xwd, tmux, PulseAudio); then
# SDL2, libxmp, libpng, Google Benchmark from Debian's source packages and GoogleTest from
# /usr/src/googletest, cross-built once into BUILD_DIR/deps/prefix and kept there; and the wine
# prefix the tests run in, BUILD_DIR/wine.
#
#   scripts/windows-deps.sh [BUILD_DIR]      (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
mkdir -p "$build/deps"
cache=$(cd "$build/deps" && pwd)
prefix=$cache/prefix
host=x86_64-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

scripts/deps.sh g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 dpkg-dev \
  xvfb xdotool x11-apps tmux pulseaudio pulseaudio-utils python3 \
  zip cmake make googletest

toolchain=$PWD/cmake/mingw-w64.cmake
export VARTELIO_WIN_PREFIX=$prefix
mkdir -p "$prefix"

# Each library is built once; its stamp file says it is in the prefix.
built() { [ -f "$cache/$1.done" ]; }
done_with() { touch "$cache/$1.done"; }

# The sources, unpacked once (scripts/fetch-source.sh keeps what is there).
scripts/fetch-source.sh "$cache/src" libpng1.6 libsdl2 libxmp benchmark

cmake_lib() { # name source-dir cmake-options...
  local name=$1 source=$2
  shift 2
  rm -rf "$cache/build-$name"
  cmake -S "$source" -B "$cache/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
  cmake --build "$cache/build-$name" -j "$jobs" >/dev/null
  cmake --install "$cache/build-$name" >/dev/null
  rm -rf "$cache/build-$name"
}

if ! built libpng; then
  cmake_lib libpng "$cache/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include
  done_with libpng
fi

if ! built sdl2; then
  cmake_lib sdl2 "$cache/src/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc"
  done_with sdl2
fi

if ! built libxmp; then
  # libxmp's configure builds only inside its own source tree.
  (cd "$cache/src/libxmp" && { [ -x configure ] || autoconf >/dev/null; } &&
   ./configure --host=$host --prefix="$prefix" --enable-shared --disable-static \
     LDFLAGS="-static-libgcc" >/dev/null && make -j "$jobs" >/dev/null && make install >/dev/null)
  done_with libxmp
fi

if ! built googletest; then
  cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  done_with googletest
fi

if ! built benchmark; then
  cmake_lib benchmark "$cache/src/benchmark" -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF
  done_with benchmark
fi

# The wine prefix, made once before tests run in it side by side.
wine_prefix=$(cd "$build" && pwd)/wine
if [ ! -f "$wine_prefix/system.reg" ]; then
  WINEPREFIX=$wine_prefix WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -w || true
fi
