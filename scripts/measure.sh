#!/usr/bin/env bash
# Measures the real program as a user runs it: 20 seconds of the show in a window under Xvfb with
# PulseAudio playing into a null sink, against the bare presenting program (bench/bare_present.cpp)
# in the same run. Prints CPU use and its ratio, frame pacing, start-up time and peak memory, then
# how far the song clock runs ahead of the sound handed to the device (bench/clock_lead.cpp).
# Then the floors beside it: the show by SDL's renderer and by the window surface, each against
# Debian's dosbox running a bare mode 13h loop (bench/retrace13h.asm) over the same seconds, and
# vartelio-capture of the sound alone against Debian's xmp rendering the same module to a WAV.
# Usage: scripts/measure.sh [seconds]; MEASURE_KEEP=DIR keeps the frame trace in DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scripts/deps.sh test
scripts/deps.sh xvfb pulseaudio pulseaudio-utils time x11-utils dosbox nasm xmp

build=build-measure
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARTELIO_TESTS=OFF -DVARTELIO_BENCH=ON >/dev/null
cmake --build "$build" -j "${MEASURE_JOBS:-$(nproc)}" --target vartelio vartelio-capture bare_present clock_lead >/dev/null

work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  PULSE_RUNTIME_PATH="$work/pulse" pulseaudio --kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export XDG_RUNTIME_DIR="$work/xdg" PULSE_RUNTIME_PATH="$work/pulse"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=null" --load="module-native-protocol-unix" >/dev/null 2>&1
export SDL_AUDIODRIVER=pulseaudio

# The show in a folder of its own, set up for a Sound Blaster 16 at 44100 Hz, 16-bit stereo.
mkdir "$work/show"
cp vartelio.s3m "$work/show/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/show/MIDAS.CFG"

/usr/bin/time -f "%U %S %M" -o "$work/bare.time" "$build/bare_present" "$seconds"
(cd "$work/show" && VARTELIO_FRAME_TRACE="$work/trace" \
  /usr/bin/time -f "%U %S %M" -o "$work/show.time" \
  timeout --preserve-status -s TERM "$seconds" "$OLDPWD/$build/vartelio" >/dev/null 2>&1) || true

[ -n "${MEASURE_KEEP:-}" ] && mkdir -p "$MEASURE_KEEP" && cp "$work/trace" "$MEASURE_KEEP/"
read -r bare_user bare_sys bare_rss <"$work/bare.time"
read -r show_user show_sys show_rss < <(tail -n 1 "$work/show.time")
awk -v bu="$bare_user" -v bs="$bare_sys" -v su="$show_user" -v ss="$show_sys" -v s="$seconds" 'BEGIN {
  bare = bu + bs; show = su + ss
  printf "CPU over %d s: bare presenter %.2f s (%.1f%% of a core), vartelio %.2f s (%.1f%%), ratio %.3f\n",
    s, bare, 100 * bare / s, show, 100 * show / s, show / bare }'
echo "peak resident memory: vartelio ${show_rss} KiB, bare presenter ${bare_rss} KiB"
awk '$1 == "start" { start = $2; next }
     $3 == 1 && !first { first = $4 }
     END { printf "start-up to the first presented frame: %.1f ms\n", (first - start) / 1e6 }' "$work/trace"
awk '$1 != "start" { if (prev) print ($2 - prev) / 1e6; prev = $2 }' "$work/trace" | sort -n >"$work/gaps"
late=$(awk '$1 != "start" { d = ($2 - $1) / 1e6; if (d > m) m = d } END { printf "%.3f", m }' "$work/trace")
awk -v late="$late" '{ g[NR] = $1 } END {
  printf "frame pacing over %d intervals: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms (period 14.268 ms); latest wake-up %s ms after its retrace\n",
    NR, g[int(NR / 2) + 1], g[int(NR * 0.99) + 1], g[NR], late }' "$work/gaps"
(cd "$work/show" && "$OLDPWD/$build/clock_lead" vartelio.s3m "$seconds")

# The presenting paths against the emulator, in turn over the same seconds: dosbox at its defaults
# (the emulated PC's own sound card playing into the same null sink), the show chosen by what the
# machine has, and the show forced onto each path.
mkdir "$work/dos"
nasm -f bin bench/retrace13h.asm -o "$work/dos/RETRACE.COM"
printf '[sdl]\noutput=surface\n[autoexec]\nmount c .\nc:\nRETRACE.COM\nexit\n' >"$work/dos/dosbox.conf"
cpu_of() { awk '{ printf "%.2f", $1 + $2 }' "$1"; }
(cd "$work/dos" && SDL_AUDIODRIVER=pulse /usr/bin/time -f "%U %S %M" -o "$work/dosbox.time" \
  timeout -s TERM "$seconds" dosbox -conf dosbox.conf -noconsole >/dev/null 2>&1) || true
for path in chosen renderer surface; do
  (cd "$work/show" && VARTELIO_PRESENTER=$path /usr/bin/time -f "%U %S %M" -o "$work/$path.time" \
    timeout --preserve-status -s TERM "$seconds" "$OLDPWD/$build/vartelio" --no-warning >/dev/null 2>&1) || true
done
dos_cpu=$(cpu_of <(tail -n 1 "$work/dosbox.time"))
dos_rss=$(tail -n 1 "$work/dosbox.time" | awk '{ print $3 }')
echo "dosbox, the bare mode 13h loop: $dos_cpu s of CPU over $seconds s, peak resident memory $dos_rss KiB"
for path in chosen renderer surface; do
  read -r user sys rss < <(tail -n 1 "$work/$path.time")
  awk -v p="$path" -v u="$user" -v s="$sys" -v r="$rss" -v d="$dos_cpu" -v dr="$dos_rss" 'BEGIN {
    printf "vartelio, %s path: %.2f s of CPU, %.2f of dosbox'"'"'s; peak resident memory %d KiB, %.2f of dosbox'"'"'s\n",
      p, u + s, (u + s) / d, r, r / dr }'
done

# The sound alone: vartelio-capture --no-frames (its contact sheet too, and without it) against xmp
# writing the same module as a WAV. Each run is about a quarter of a second of CPU, so the three
# take turns over MEASURE_ROUNDS rounds (default 15), each timed to the millisecond by the shell's
# `times`, on the cores MEASURE_CPUS names when it is set (taskset); each round gives its own
# ratios, and their median and range are printed.
rounds=${MEASURE_ROUNDS:-15}
pinned() { if [ -n "${MEASURE_CPUS:-}" ]; then taskset -c "$MEASURE_CPUS" "$@"; else "$@"; fi; }
cpu_seconds() {
  (cd "$work/show" || exit; pinned "$@" >/dev/null 2>&1 || true; times) |
    awk 'NR == 2 { t = 0; for (i = 1; i <= 2; ++i) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.3f\n", t }'
}
for _ in $(seq "$rounds"); do
  rm -rf "$work/cap"
  c=$(cpu_seconds "$PWD/$build/vartelio-capture" --no-frames --no-mp4 -q -o "$work/cap" vartelio.s3m)
  rm -rf "$work/cap"
  w=$(cpu_seconds "$PWD/$build/vartelio-capture" --no-frames --no-sheet --no-mp4 -q -o "$work/cap" vartelio.s3m)
  x=$(cpu_seconds xmp -q -d wav -o "$work/xmp.wav" vartelio.s3m)
  echo "$c $w $x"
done >"$work/sound.cpu"
median_of() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range_of() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }
column_of() { awk -v f="$1" '{ print $f }' "$work/sound.cpu"; }
ratio_of() { awk -v f="$1" '$3 > 0 { print $f / $3 }' "$work/sound.cpu"; }
printf 'the whole module, %d rounds in turn: vartelio-capture --no-frames %s s of CPU, %s of xmp'"'"'s (median of the rounds, range %s); with --no-sheet %s s, %s (range %s); xmp %s s\n' \
  "$rounds" "$(column_of 1 | median_of)" "$(ratio_of 1 | median_of)" "$(ratio_of 1 | range_of)" \
  "$(column_of 2 | median_of)" "$(ratio_of 2 | median_of)" "$(ratio_of 2 | range_of)" "$(column_of 3 | median_of)"
