#!/usr/bin/env bash
# Counts the mutable namespace-scope variables of the product code (sound, show, gfx, setup,
# platform) with clang-tidy and fails when the count is above the one committed in .globals-ceiling.
# The Windows files are read with the Windows build's compile commands (the build folder's win/,
# which `make test` makes, or build-win, which `make windows` makes; CHECK_WINDOWS_BUILD names
# another) and mingw's C++ headers.
# Usage: scripts/check-globals.sh [build folder with compile_commands.json, default build] [--list]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
list=${2:-}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "check-globals: clang-tidy is missing (scripts/deps.sh clang-tidy-14 installs it)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-globals: no $build/compile_commands.json; configure and build that folder first" >&2
  exit 1
fi
# The items the show's own description names as module-level state are allowed by name.
allowed='BackBuffer|TargetPalette|MusicClock|FrameCounter|SoundConfig'
product='/(sound|show|gfx|setup|platform)/'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${CHECK_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The native build's translation units, and the browser's platform files, which need nothing of
# emscripten's but its keep-alive attribute, read with the same flags.
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -E "^$root$product" | grep -v "^$build/" | sort -u > "$work/native"
mkdir -p "$work/include/emscripten"
echo '#define EMSCRIPTEN_KEEPALIVE __attribute__((used))' > "$work/include/emscripten/emscripten.h"
find "$root/platform/web" -name '*.cpp' 2>/dev/null | sort > "$work/web"
windows=${CHECK_WINDOWS_BUILD:-$build/win}
[ -n "${CHECK_WINDOWS_BUILD:-}" ] || [ -f "$windows/compile_commands.json" ] || windows=$root/build-win
: > "$work/windows"
if [ -f "$windows/compile_commands.json" ]; then
  windows=$(cd "$windows" && pwd)
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$windows/compile_commands.json" |
    grep -E "^$root/platform/windows/" | sort -u | while read -r file; do if [ -f "$file" ]; then echo "$file"; fi; done > "$work/windows"
  # The cross compiler's own C++ headers, which clang does not find by itself.
  cross=$(sed -n '/^ *"command": /{s/^ *"command": "\([^ ]*\) .*/\1/p;q;}' "$windows/compile_commands.json")
  echo | "$cross" -std=c++20 -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./p' | sed -n 's/^ \(\/.*\)$/\1/p' |
    grep -v -E '/lib/gcc/[^/]+/[^/]+/include(-fixed)?$' | sed 's/^/--extra-arg=-isystem/' > "$work/cross-includes"
fi

checks='-*,cppcoreguidelines-avoid-non-const-global-variables'
# A build made with its warnings as errors, and gcc's own warnings that clang does not know, do
# not stop the count.
quiet=(--extra-arg=-Wno-error --extra-arg=-Wno-unknown-warning-option)
{
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --checks="$checks" "${quiet[@]}" \
    --header-filter="$product" < "$work/native"
  xargs -P "$jobs" -I{} "$tidy" --quiet --checks="$checks" --header-filter="$product" {} \
    -- -std=c++20 -I"$root" -I"$build/generated" -isystem "$work/include" < "$work/web"
  if [ -s "$work/windows" ]; then
    xargs -P "$jobs" -n 4 "$tidy" -p "$windows" --quiet --checks="$checks" --header-filter="$product" \
      "${quiet[@]}" --extra-arg=-nostdinc++ $(cat "$work/cross-includes") < "$work/windows"
  fi
} 2>"$work/errors" > "$work/findings" || {
  cat "$work/errors" >&2
  echo "check-globals: clang-tidy failed" >&2
  exit 1
}

# One line per variable: a header's extern declaration and its definition in the matching .cpp
# file count once, as do the two findings clang-tidy gives a pointer to non-const data.
grep 'cppcoreguidelines-avoid-non-const-global-variables' "$work/findings" |
  sed -n "s#^$root/\([^:]*\)\.\(h\|cpp\):[0-9]*:[0-9]*: warning: variable '\([^']*\)'.*#\1 \3#p" |
  grep -v -E " ($allowed)$" | sort -u > "$work/variables" || true
count=$(wc -l < "$work/variables")
ceiling=$(tr -dc '0-9' < "$root/.globals-ceiling")

if [ "$list" = --list ]; then cat "$work/variables"; fi
unlisted=$(find "$root/sound" "$root/show" "$root/gfx" "$root/setup" "$root/platform" -name '*.cpp' |
  sort | comm -23 - <(sort -u "$work/native" "$work/web" "$work/windows") | sed "s#^$root/##" | tr '\n' ' ')
[ -n "$unlisted" ] && echo "check-globals: not compiled in this build, not counted: $unlisted"
echo "check-globals: $count mutable namespace-scope variables in product code (ceiling $ceiling)"
if [ "$count" -gt "$ceiling" ]; then
  echo "check-globals: above the ceiling; put the new state in its owner's struct. All of them:" >&2
  sed 's/^/  /' "$work/variables" >&2
  exit 1
fi
if [ "$count" -lt "$ceiling" ]; then
  echo "check-globals: below the ceiling: write $count into .globals-ceiling so that it stays there"
fi
