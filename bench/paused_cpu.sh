#!/usr/bin/env bash
# The paused show's CPU use: the real program in a window under Xvfb, paused with Space after a
# few seconds of the show, its CPU time over the next seconds read from /proc (goal: at most 2% of
# one core); the same span of the show playing beside it for scale.
# Usage: bench/paused_cpu.sh [build folder] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
scripts/deps.sh xvfb xdotool x11-utils >/dev/null

work=$(mktemp -d)
cleanup() {
  [ -n "${show_pid:-}" ] && kill "$show_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display HOME=$work SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cp vartelio.s3m "$work/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/MIDAS.CFG"
(cd "$work" && exec "$OLDPWD/$build/vartelio" --no-warning >/dev/null 2>&1) &
show_pid=$!
sleep 3
window=$(xdotool search --sync --name '^vartelio$' | head -1)
ticks() { awk '{ print $14 + $15 }' "/proc/$show_pid/stat"; }
hz=$(getconf CLK_TCK)

before=$(ticks); sleep "$seconds"; playing=$(( $(ticks) - before ))
xdotool key --window "$window" space
sleep 1
before=$(ticks); sleep "$seconds"; paused=$(( $(ticks) - before ))
awk -v p="$playing" -v q="$paused" -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "playing: %.2f s of CPU in %d s (%.1f%% of a core)\n", p / hz, s, 100 * p / hz / s
  printf "paused:  %.2f s of CPU in %d s (%.2f%% of a core; goal at most 2%%)\n", q / hz, s, 100 * q / hz / s }'
