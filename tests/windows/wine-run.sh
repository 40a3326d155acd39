#!/usr/bin/env bash
# Runs one Windows test program under wine, as CTest's emulator for the cross-built suite.
# Under a loaded machine wine has now and then ended a test program in 0.02 s with a failure and
# not a byte of output: the program never ran, since a test program's first act is to print its
# first line on standard output. Such a start is made again, at most twice, and said on standard
# error; a program that wrote anything is never run again, whatever its result, so a test that
# fails still fails.
#
#   tests/windows/wine-run.sh PROGRAM [ARGS...]      (WINEPREFIX and wine's settings in the environment)
wine=${VARTELIO_WINE:-/usr/lib/wine/wine64}
said=$(mktemp)
trap 'rm -f "$said"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" | tee "$said"
  code=${PIPESTATUS[0]}
  if [ "$code" -eq 0 ] || [ -s "$said" ] || [ "$attempt" -eq 3 ]; then
    exit "$code"
  fi
  echo "wine-run: $1 ended with $code before it wrote anything: wine did not start it; started again" >&2
done
