#!/usr/bin/env bash
# The install rules: the build installed into a temporary DESTDIR under /usr holds exactly
# Debian's layout for a game, and the program runs from there (tests/desktop/installed_run.sh).
#   tests/desktop/install.test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . -type f | sed 's|^\./|/|' | LC_ALL=C sort) >"$work/files.txt"
if ! diff -u "$here/installed-files.txt" "$work/files.txt"; then
  echo "FAIL: the installed files differ from tests/desktop/installed-files.txt" >&2
  exit 1
fi
"$here/installed_run.sh" "$work/root" "$here/../../vartelio.s3m"
