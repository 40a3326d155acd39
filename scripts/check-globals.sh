#!/usr/bin/env bash
# Counts the mutable namespace-scope variables of the product code (sound, show, gfx, setup,
# platform) with clang-tidy and fails when the count is above the one committed in .globals-ceiling.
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

checks='-*,cppcoreguidelines-avoid-non-const-global-variables'
{
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --checks="$checks" \
    --header-filter="$product" < "$work/native"
  xargs -P "$jobs" -I{} "$tidy" --quiet --checks="$checks" --header-filter="$product" {} \
    -- -std=c++20 -I"$root" -I"$build/generated" -isystem "$work/include" < "$work/web"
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
  sort | comm -23 - <(sort -u "$work/native" "$work/web") | sed "s#^$root/##" | tr '\n' ' ')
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
