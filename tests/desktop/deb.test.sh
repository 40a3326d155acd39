#!/usr/bin/env bash
# The Debian package: `make deb` builds it, its files are exactly Debian's layout for a game, its
# dependencies were computed, lintian finds no error (its warnings are printed for the README),
# the desktop entry and the AppStream metainfo validate, and the package unpacked with dpkg-deb -x
# into a temporary root runs from there (tests/desktop/installed_run.sh).
#   tests/desktop/deb.test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb=$build/vartelio_${version}_amd64.deb

rm -f "$deb"
make -C "$source_dir" --no-print-directory deb BUILD="$build" >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "FAIL: make deb made no $deb" >&2; exit 1; }

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort >"$work/files.txt"
diff -u "$here/installed-files.txt" "$work/files.txt" || { echo "FAIL: the package's files differ" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libxmp4 libstdc++6; do
  case "$depends" in *"$library "*|*"$library,"*|*"$library") ;; *) echo "FAIL: Depends lacks $library: $depends" >&2; exit 1 ;; esac
done

# Errors fail; warnings and the rest are listed.
lintian --tag-display-limit 0 "$deb" 2>/dev/null | tee "$work/lintian.txt" || true
if grep -q '^E: ' "$work/lintian.txt"; then echo "FAIL: lintian reports errors" >&2; exit 1; fi

dpkg-deb -x "$deb" "$work/root"
# Clean: not a line from either, pedantic notes included.
desktop=$(desktop-file-validate "$work/root/usr/share/applications/org.vartelio.vartelio.desktop" 2>&1) &&
  [ -z "$desktop" ] || { echo "FAIL: desktop-file-validate: $desktop" >&2; exit 1; }
# The menu offers the gentle show beside the full one.
sed -n '/^\[Desktop Action Gentle\]/,/^\[/p' "$work/root/usr/share/applications/org.vartelio.vartelio.desktop" |
  grep -qx 'Exec=vartelio --gentle' || { echo "FAIL: the desktop entry has no Gentle show action" >&2; exit 1; }
metainfo=$(appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/org.vartelio.vartelio.metainfo.xml" 2>&1) &&
  ! grep -q '^[EWIP]:' <<<"$metainfo" || { echo "FAIL: appstreamcli validate: $metainfo" >&2; exit 1; }

"$here/installed_run.sh" "$work/root" "$source_dir/vartelio.s3m"
