#!/usr/bin/env bash
# Measures the Windows program under wine as scripts/measure.sh measures the Linux one, in a wine
# prefix and under a wine server of this run alone (started here, ended at the exit), in an Xvfb
# with PulseAudio playing into a null sink. A wine program's CPU is its own process's and its
# share of the wine server, which does the work of its requests; with the server of this run
# alone that share is the server's whole time over the program's run.
# First the floor: Debian's dosbox running the bare mode 13h loop (bench/retrace13h.asm, as
# scripts/measure.sh runs it) and the show on the path chosen by what the machine has, in turn,
# MEASURE_ROUNDS rounds (2 unless told): CPU and peak memory of each, and their ratios. Then the
# show against the bare presenting program built the same way, the show's frame pacing, and the
# show on each presenting path. These are wine's figures, not a Windows machine's.
# Usage: taskset -c 2,3 scripts/measure-windows.sh [seconds]       (after make windows)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
rounds=${MEASURE_ROUNDS:-2}
build=$PWD/build-win
[ -f "$build/vartelio.exe" ] || { echo "measure-windows: run make windows first" >&2; exit 1; }
scripts/deps.sh time dosbox nasm
work=$(mktemp -d)
. tests/windows/session.sh

# The prefix and its server, this run's own: the server's pid is the one started here.
server=${VARTELIO_WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX"
"$server" -f -p &
server_pid=$!
measure_end() {
  WINEPREFIX=$work/prefix "$server" -k 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  session_end
}
trap measure_end EXIT
"$wine" cmd /c exit >/dev/null 2>&1 || true # the prefix made, and its services up, before the first measurement
sleep 2
kill -0 "$server_pid" 2>/dev/null || { echo "measure-windows: the wine server did not start" >&2; exit 1; }

# The wine server's CPU time so far, in seconds.
server_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / hz }' "/proc/$server_pid/stat"; }
# Runs a wine program in the current folder under time for $seconds; prints "user sys rss server".
wine_run() {
  local before after
  before=$(server_cpu)
  env "$@" /usr/bin/time -f "%U %S %M" -o "$work/run.time" \
    timeout -s INT "$seconds" "$wine" ./vartelio.exe --no-warning >/dev/null 2>&1 || true
  after=$(server_cpu)
  read -r user sys rss < <(tail -n 1 "$work/run.time")
  echo "$user $sys $rss $(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.2f", b - a }')"
}

mkdir "$work/show"
cp "$build"/vartelio.exe "$build"/*.dll vartelio.s3m "$work/show/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/show/MIDAS.CFG"

# The emulator's floor as scripts/measure.sh runs it: dosbox at its defaults, the emulated PC's
# own sound card playing into the same null sink.
mkdir "$work/dos"
nasm -f bin bench/retrace13h.asm -o "$work/dos/RETRACE.COM"
printf '[sdl]\noutput=surface\n[autoexec]\nmount c .\nc:\nRETRACE.COM\nexit\n' >"$work/dos/dosbox.conf"
# A first dosbox in a new home has ended at once now and then: one short run before the rounds.
(cd "$work/dos" && SDL_AUDIODRIVER=pulse timeout -s TERM 3 dosbox -conf dosbox.conf -noconsole >/dev/null 2>&1) || true
for round in $(seq "$rounds"); do
  (cd "$work/dos" && SDL_AUDIODRIVER=pulse /usr/bin/time -f "%U %S %M" -o "$work/dosbox.time" \
    timeout -s TERM "$seconds" dosbox -conf dosbox.conf -noconsole >/dev/null 2>&1) || true
  read -r dos_user dos_sys dos_rss < <(tail -n 1 "$work/dosbox.time")
  read -r user sys rss wserver < <(cd "$work/show" && wine_run)
  awk -v r="$round" -v s="$seconds" -v du="$dos_user" -v ds="$dos_sys" -v dr="$dos_rss" -v u="$user" \
      -v y="$sys" -v m="$rss" -v w="$wserver" 'BEGIN {
    dos = du + ds; show = u + y + w
    printf "round %d, %d s each: dosbox, the bare mode 13h loop, %.2f s of CPU, %d KiB; vartelio.exe, the path chosen, %.2f s (its process %.2f, the wine server %.2f), %d KiB: %.2f of dosbox'"'"'s CPU, %.2f of its memory\n",
      r, s, dos, dr, show, u + y, w, m, show / dos, m / dr }'
done

# Where the show's CPU goes: its threads' time (the show's own, wine's sound threads, SDL's sound
# thread) and the wine server's, from its second second to its last.
(cd "$work/show" && timeout -s INT "$seconds" "$wine" ./vartelio.exe --no-warning >/dev/null 2>&1) &
shown_pid=$!
threads_of() {
  local p t
  for p in $(pgrep -x vartelio.exe); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    for t in /proc/"$p"/task/*; do
      echo "${t##*/} $(tr ' ' '_' <"$t/comm") $(awk '{ print $14 + $15 }' "$t/stat")"
    done
  done
  echo "server wineserver $(awk '{ print $14 + $15 }' "/proc/$server_pid/stat")"
}
sleep 2
threads_of | sort >"$work/threads.before"
sleep $((seconds - 3))
threads_of | sort >"$work/threads.after"
wait "$shown_pid" || true
join "$work/threads.before" "$work/threads.after" | awk -v hz="$(getconf CLK_TCK)" -v s=$((seconds - 3)) '
  { t[$2] += ($5 - $3) / hz; all += ($5 - $3) / hz }
  END {
    printf "wine, the chosen path over %d s, where the CPU goes:", s
    for (n in t) printf " %s %.2f s,", n, t[n]
    printf " all %.2f s\n", all }'

# The show against the bare presenter built the same way, and its frame pacing.
before=$(server_cpu)
/usr/bin/time -f "%U %S" -o "$work/bare.time" "$wine" "$build/bare_present.exe" "$seconds" >/dev/null 2>&1
bare_server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
read -r show_user show_sys show_rss show_server < <(cd "$work/show" && wine_run VARTELIO_FRAME_TRACE=trace.txt)
read -r bare_user bare_sys < <(tail -n 1 "$work/bare.time")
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

# The show on each presenting path: the path chosen by what the machine has (under wine on a
# machine without a GPU, the window surface, with no GL context made), the surface asked for, and
# Direct3D's renderer.
for path in chosen surface renderer; do
  read -r user sys rss wserver < <(cd "$work/show" && wine_run VARTELIO_PRESENTER=$path)
  awk -v p="$path" -v u="$user" -v s="$sys" -v w="$wserver" -v r="$rss" -v t="$seconds" 'BEGIN {
    printf "wine, %s path: %.2f s of CPU over %d s (wine server %.2f), peak resident memory %d KiB\n", p, u + s + w, t, w, r }'
done
