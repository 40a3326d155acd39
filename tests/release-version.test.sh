#!/usr/bin/env bash
# The version set once in project() is what this build says everywhere it is made here: the
# program's --version, the manual page, the metainfo's newest release, the Debian changelog, and
# the newest heading of NEWS.md (the packages' names and the page are checked on the packages
# themselves by tests/reproducible.test.sh).
#   tests/release-version.test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
version=$(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in project() of CMakeLists.txt" >&2; exit 1; }
failed=0
check() {
  if [ "$2" != "$version" ]; then echo "FAIL: $1 says \"$2\", not $version" >&2; failed=1; fi
}
got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/vartelio" --version 2>&1 || true)
check "vartelio --version" "${got#vartelio }"
check "the manual page" "$(sed -n 's/^\.TH .* "vartelio \([^"]*\)".*/\1/p' "$build/packaging/vartelio.6")"
check "the metainfo's newest release" \
  "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$build/packaging/org.vartelio.vartelio.metainfo.xml" | head -n 1)"
check "the Debian changelog" "$(sed -n '1s/^vartelio (\([^)]*\)).*/\1/p' "$build/packaging/changelog")"
check "NEWS.md's newest heading" "$(sed -n 's/^## \([^ ]*\) (.*/\1/p' "$source_dir/NEWS.md" | head -n 1)"
exit $failed
