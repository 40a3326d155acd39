#!/usr/bin/env bash
# The cross-built suite under wine, with its own CTest. Every test is a wine process of the build's
# one prefix; left alone, wine starts a wineserver for the first and lets it go a few seconds after
# the last has ended, so a test that starts as it goes finds no server to talk to and ends at once
# with no output. One wineserver is started here, kept for the whole suite and ended after it.
#
#   tests/windows/suite.sh BUILD_DIR [CTEST_ARGS...]      (the Windows build: its tests, wine/)
set -euo pipefail
build=$(cd "${1:?the Windows build folder}" && pwd)
shift
export WINEPREFIX=$build/wine WINEDEBUG=-all
wine=${VARTELIO_WINE:-/usr/lib/wine/wine64}
server=${VARTELIO_WINESERVER:-/usr/lib/wine/wineserver}

# The server of this prefix, persistent until it is told to end; a first program through it, so
# that the prefix is up to date before the tests start side by side.
"$server" -p
trap '"$server" -k 2>/dev/null || true; "$server" -w 2>/dev/null || true' EXIT
"$wine" cmd /c exit 0 >/dev/null 2>&1 || { echo "FAIL: wine does not run a program in $WINEPREFIX" >&2; exit 1; }

"${VARTELIO_CTEST:-ctest}" --test-dir "$build" "$@"
