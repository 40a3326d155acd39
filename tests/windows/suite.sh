#!/usr/bin/env bash
# The cross-built suite under wine, with its own CTest. Every test is a wine process of the build's
# one prefix; left alone, wine starts a wineserver for the first and lets it go a few seconds after
# the last has ended, and a test that starts as it goes can find no server to talk to. One
# wineserver is started here, kept for the whole suite and ended after it.
#
#   tests/windows/suite.sh BUILD_DIR [CTEST_ARGS...]      (the Windows build: its tests, wine/)
set -euo pipefail
build=$(cd "${1:?the Windows build folder}" && pwd)
shift
export WINEPREFIX=$build/wine WINEDEBUG=-all
wine=${VARTELIO_WINE:-/usr/lib/wine/wine64}
server=${VARTELIO_WINESERVER:-/usr/lib/wine/wineserver}

# The server of this prefix, persistent until it is told to end. One may still be running from
# the build (listing the tests ran them under wine), about to go: a second one is refused while it
# lives, so it is waited for first. Then a first program through the new one, so that the prefix
# is up to date before the tests start side by side.
started=
for _ in 1 2 3 4 5; do
  "$server" -w 2>/dev/null || true
  "$server" -p 2>/dev/null && { started=1; break; }
  sleep 1
done
[ -n "$started" ] || { echo "FAIL: no wineserver could be started for $WINEPREFIX" >&2; exit 1; }
trap '"$server" -k 2>/dev/null || true; "$server" -w 2>/dev/null || true' EXIT
"$wine" cmd /c exit 0 >/dev/null 2>&1 || { echo "FAIL: wine does not run a program in $WINEPREFIX" >&2; exit 1; }

"${VARTELIO_CTEST:-ctest}" --test-dir "$build" "$@"
