#!/usr/bin/env bash
# CTest for `make test` and `make check`, its results kept short: one progress line (redrawn in
# place on a terminal, a line at every tenth of the run otherwise), then each test that did not
# pass with its output, then CTest's summary. Every line CTest wrote is in
# BUILD_DIR/Testing/run-tests.log.
#
#   scripts/run-tests.sh BUILD_DIR [CTEST_ARGS...]
set -uo pipefail
build=${1:?the build folder}
shift
cd "$build" || exit 1
mkdir -p Testing
tty=0
[ -t 1 ] && tty=1

ctest --output-on-failure "$@" 2>&1 | awk -v tty="$tty" -v logfile="Testing/run-tests.log" '
function progress(   line) {
  line = sprintf("[%d/%d] %d failed  %s", done, total, failed, last)
  if (tty) { printf "\r%-100.100s", line; fflush() }
  else if (int(done * 10 / total) > decile || done == total) { decile = int(done * 10 / total); print line; fflush() }
}
{ print > logfile }
# A result line of this run; one with another count comes from the CTest inside a failed test (the Windows
# suite), part of its output.
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && (total == 0 || $1 ~ ("/" total "$")) {
  split($1, count, "/"); done = count[1]; total = count[2]
  last = $4
  capturing = 0
  if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /Skipped/) {
    failed++; capturing = 1
    report = report "\n== " $0 "\n"
  }
  progress(); next
}
/^[0-9]+% tests passed/ { capturing = 0; summary = $0; next }
/^Total Test time/ { summary = summary "\n" $0; next }
/^The following tests (FAILED|did not run):/ { listing = 1 }
listing { summary = summary "\n" $0; next }
capturing && !/^ +Start +[0-9]+: / { report = report $0 "\n" }
/^(CMake Error|Could not find|No tests were found|Errors while running CTest)/ { summary = summary "\n" $0 }
END {
  if (tty && total) printf "\n"
  if (report != "") printf "%s\n", report
  if (summary != "") print summary
}'
status=${PIPESTATUS[0]}
exit "$status"
