#!/usr/bin/env bash
# Measures the Windows program under wine as scripts/measure.sh measures the Linux one: seconds of
# the show in its window under Xvfb with PulseAudio playing into a null sink, against the bare
# presenting program built the same way, in the same run. Prints the CPU of each (the program's
# wine process and the wine server's share), their ratio, and the show's frame pacing. These are
# wine's figures, not a Windows machine's.
# Then the show on each presenting path.
# Usage: scripts/measure-windows.sh [seconds]       (after make windows)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=$PWD/build-win
[ -f "$build/vartelio.exe" ] || { echo "measure-windows: run make windows first" >&2; exit 1; }
scripts/deps.sh time
work=$(mktemp -d)
. tests/windows/session.sh

# The wine server's CPU time so far, in seconds (it serves every wine process of the prefix).
server_cpu() {
  local pid
  pid=$(pgrep -n -f "wineserver" || true)
  [ -n "$pid" ] || { echo 0; return; }
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / hz }' "/proc/$pid/stat"
}
"$wine" cmd /c exit >/dev/null 2>&1 || true # the wine server up before the first measurement

mkdir "$work/show"
cp "$build"/vartelio.exe "$build"/*.dll vartelio.s3m "$work/show/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/show/MIDAS.CFG"

before=$(server_cpu)
/usr/bin/time -f "%U %S" -o "$work/bare.time" "$wine" "$build/bare_present.exe" "$seconds" >/dev/null 2>&1
bare_server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
before=$(server_cpu)
(cd "$work/show" && VARTELIO_FRAME_TRACE=trace.txt /usr/bin/time -f "%U %S" -o "$work/show.time" \
  timeout -s INT "$seconds" "$wine" ./vartelio.exe >/dev/null 2>&1) || true
show_server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')

read -r bare_user bare_sys < <(tail -n 1 "$work/bare.time")
read -r show_user show_sys < <(tail -n 1 "$work/show.time")
awk -v bu="$bare_user" -v bs="$bare_sys" -v bw="$bare_server" -v su="$show_user" -v ss="$show_sys" \
    -v sw="$show_server" -v s="$seconds" 'BEGIN {
  bare = bu + bs + bw; show = su + ss + sw
  printf "wine, CPU over %d s: bare presenter %.2f s (wine server %.2f), vartelio %.2f s (wine server %.2f), ratio %.3f\n",
    s, bare, bw, show, sw, show / bare }'
trace=$work/show/trace.txt
awk '$1 != "start" { if (prev) print ($2 - prev) / 1e6; prev = $2 }' "$trace" | sort -n >"$work/gaps"
awk '{ g[NR] = $1 } END {
  printf "wine, frame pacing over %d intervals: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms (period 14.268 ms)\n",
    NR, g[int(NR / 2) + 1], g[int(NR * 0.99) + 1], g[NR] }' "$work/gaps"

# The show on each presenting path, the flash notice left out: the path chosen by what the machine
# has (under wine on a machine without a GPU, the window surface), the surface asked for (no GL
# probe), and Direct3D's renderer.
for path in chosen surface renderer; do
  before=$(server_cpu)
  (cd "$work/show" && VARTELIO_PRESENTER=$path /usr/bin/time -f "%U %S %M" -o "$work/$path.time" \
    timeout -s INT "$seconds" "$wine" ./vartelio.exe --no-warning >/dev/null 2>&1) || true
  server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
  read -r user sys rss < <(tail -n 1 "$work/$path.time")
  awk -v p="$path" -v u="$user" -v s="$sys" -v w="$server" -v r="$rss" -v t="$seconds" 'BEGIN {
    printf "wine, %s path: %.2f s of CPU over %d s (wine server %.2f), peak resident memory %d KiB\n", p, u + s + w, t, w, r }'
done
