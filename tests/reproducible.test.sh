#!/usr/bin/env bash
# The packages are reproducible: the .deb, the Windows zip and the web site, each built twice from
# the commit checked out in SOURCE_DIR, in two clones in folders of different names and depths,
# one after the other, under different umasks, locales and time zones, come out byte for byte the
# same. On a difference diffoscope's report is kept in OUT_DIR/diffoscope-<package>.txt (and .html).
#   tests/reproducible.test.sh SOURCE_DIR OUT_DIR [deb] [windows] [web]     (default: all three)
# The Windows and web builds use the libraries SOURCE_DIR/build-win/deps and build-web/deps hold
# (`make windows`, `make web` make them), or those VARTELIO_WIN_DEPS and VARTELIO_WEB_DEPS name
# (the test suite's own builds, under its build folder); a package whose cache is missing is
# skipped (exit 77).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
win_deps=${VARTELIO_WIN_DEPS:-$source_dir/build-win/deps}
web_deps=${VARTELIO_WEB_DEPS:-$source_dir/build-web/deps}
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(deb windows web)
jobs=${REPRODUCIBLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the commit is built, the one checked out now for both builds: changes not committed are
# not in the clones.
commit=$(git -C "$source_dir" rev-parse HEAD)
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
  echo "note: $source_dir has changes not committed; the clones build ${commit:0:12}"
fi
skipped=()
available=()
for package in "${packages[@]}"; do
  case $package in
    deb) available+=(deb) ;;
    windows) if [ -f "$win_deps/sdl2.done" ] && [ -f "$win_deps/libxmp.done" ] &&
                [ -f "$win_deps/libpng.done" ]; then available+=(windows); else skipped+=(windows); fi ;;
    web) if [ -f "$web_deps/libxmp/include/xmp.h" ] && command -v emcmake >/dev/null; then
           available+=(web); else skipped+=(web); fi ;;
    *) echo "unknown package $package (deb, windows, web)" >&2; exit 2 ;;
  esac
done
[ ${#skipped[@]} -eq 0 ] || echo "skipped, their libraries are not built: ${skipped[*]}"
[ ${#available[@]} -gt 0 ] || exit 77

# A second locale, made here, so the two builds differ in it too.
locales=$work/locales
mkdir -p "$locales"
second_locale=C.UTF-8
if localedef -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8" 2>/dev/null; then second_locale=fr_FR.UTF-8; fi

# build SIDE FOLDER UMASK LOCALE TZ: clones the commit into FOLDER and builds every package there.
build() {
  local side=$1 folder=$2 mask=$3 locale=$4 zone=$5
  git clone -q --no-local "$source_dir" "$folder"
  git -C "$folder" checkout -q "$commit"
  [ -f "$source_dir/build/deb/deps/font/default8x16.psf.gz" ] &&
    mkdir -p "$folder/build/deb/deps" && cp -r "$source_dir/build/deb/deps/font" "$folder/build/deb/deps/"
  mkdir -p "$folder/build-win" "$folder/build-web"
  ln -s "$win_deps" "$folder/build-win/deps"
  ln -s "$web_deps" "$folder/build-web/deps"
  mkdir -p "$out/$side"
  (
    cd "$folder"
    umask "$mask"
    { export LOCPATH=$locales LC_ALL=$locale TZ=$zone; } 2>/dev/null
    unset SOURCE_DATE_EPOCH
    for package in "${available[@]}"; do
      start=$(date +%s)
      case $package in
        deb) make --no-print-directory deb JOBS="$jobs" && cp build/vartelio_*_amd64.deb "$out/$side/" ;;
        windows) cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
                   -DVARTELIO_TESTS=OFF -DVARTELIO_BENCH=OFF >/dev/null &&
                 cmake --build build-win -j "$jobs" --target windows_zip && cp build-win/vartelio-*win64.zip "$out/$side/" ;;
        web) NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVARTELIO_TESTS=OFF \
               -DVARTELIO_BENCH=OFF >/dev/null &&
             NODE_PATH=/usr/share/nodejs cmake --build build-web -j "$jobs" --target site &&
             rm -rf "$out/$side/site" && cp -a build-web/site "$out/$side/site" ;;
      esac >"$out/$side/$package.log" 2>&1 || { echo "FAIL: the $package build in $folder"; tail -n 30 "$out/$side/$package.log"; exit 1; }
      echo "$side: $package built in $(( $(date +%s) - start )) s"
    done
  )
}

rm -rf "$out/one" "$out/two" "$out"/diffoscope-*
build one "$work/a/vartelio" 022 C.UTF-8 UTC
build two "$work/second-build-folder/deeper/v" 077 "$second_locale" Pacific/Kiritimati

failed=0
# The one version, CMake's project version, in all six places a user meets it.
version=$(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' "$source_dir/CMakeLists.txt")
fail_version() { echo "FAIL: $1 says \"$2\", not the project's version $version"; failed=1; }
for package in "${available[@]}"; do
  case $package in
    deb)
      deb=$(echo "$out"/one/vartelio_*.deb)
      [ "$deb" = "$out/one/vartelio_${version}_amd64.deb" ] || fail_version "the .deb's name" "$(basename "$deb")"
      got=$(dpkg-deb -f "$deb" Version); [ "$got" = "$version" ] || fail_version "the .deb's control" "$got"
      dpkg-deb -x "$deb" "$work/root"
      got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/games/vartelio" --version 2>&1 || true)
      [ "$got" = "vartelio $version" ] || fail_version "vartelio --version" "$got"
      got=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$work/root/usr/share/metainfo/org.vartelio.vartelio.metainfo.xml")
      [ "$got" = "$version" ] || fail_version "the metainfo's <releases>" "$got"
      got=$(gzip -dc "$work/root/usr/share/man/man6/vartelio.6.gz" | sed -n 's/^\.TH .* "vartelio \([^"]*\)".*/\1/p')
      [ "$got" = "$version" ] || fail_version "the manual page" "$got" ;;
    windows)
      zip=$(echo "$out"/one/vartelio-*win64.zip)
      [ "$zip" = "$out/one/vartelio-$version-win64.zip" ] || fail_version "the zip's name" "$(basename "$zip")" ;;
    web)
      got=$(sed -n 's/.*<meta name="version" content="\([^"]*\)">.*/\1/p' "$out/one/site/index.html")
      [ "$got" = "$version" ] || fail_version "the page" "$got" ;;
  esac
done
[ $failed -ne 0 ] || echo "the version $version in every package"

# Each package carries vartelio's licence and the licences of what it holds.
for package in "${available[@]}"; do
  case $package in
    windows) files=$(unzip -Z1 "$out/one/vartelio-$version-win64.zip")
             wanted="LICENSE.txt licences/README.txt licences/CC-BY-4.0.txt licences/SDL2-LICENSE.txt
                     licences/libxmp-COPYING.LIB.txt licences/libpng-LICENSE.txt licences/zlib.txt" ;;
    web) files=$(cd "$out/one/site" && find . -type f | sed 's|^\./||')
         wanted="LICENSE licences/README.txt licences/CC-BY-4.0.txt licences/libxmp-COPYING.LIB.txt
                 licences/GPL-2.txt cp437-8x16.psf.copyright" ;;
    deb) files=$(dpkg-deb -c "$out/one/vartelio_${version}_amd64.deb" | awk '{ print $6 }' | sed 's|^\./||')
         wanted="usr/share/doc/vartelio/copyright" ;;
  esac
  for file in $wanted; do
    case $package in windows) file=vartelio/$file ;; esac
    grep -qx "$file" <<<"$files" || { echo "FAIL: the $package package lacks $file"; failed=1; }
  done
done

compare() {
  local package=$1 left=$2 right=$3
  if diff -r -q "$left" "$right" >/dev/null 2>&1; then
    echo "$package: the two builds are the same"
    return
  fi
  failed=1
  echo "FAIL: $package: the two builds differ"
  if command -v diffoscope >/dev/null; then
    diffoscope --text "$out/diffoscope-$package.txt" --html "$out/diffoscope-$package.html" \
      --max-report-size 4000000 "$left" "$right" >/dev/null 2>&1 || true
    echo "  diffoscope's report: $out/diffoscope-$package.txt"
    head -n 60 "$out/diffoscope-$package.txt"
  else
    diff -r -q "$left" "$right" || true
  fi
}
for package in "${available[@]}"; do
  case $package in
    deb) compare deb "$(echo "$out"/one/vartelio_*.deb)" "$(echo "$out"/two/vartelio_*.deb)" ;;
    windows) compare windows "$(echo "$out"/one/vartelio-*win64.zip)" "$(echo "$out"/two/vartelio-*win64.zip)" ;;
    web) compare web "$out/one/site" "$out/two/site" ;;
  esac
done
exit $failed
