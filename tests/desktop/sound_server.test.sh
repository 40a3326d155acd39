#!/usr/bin/env bash
# The show against a PulseAudio server of its own (a null sink) that goes: stopped before the
# start, the open of its output gives up after 5 seconds; killed mid-show, the lost output is
# noticed although SDL goes on calling for sound. Either way the show goes on silent with one line,
# and SIGTERM then ends it as always (143).
#   tests/desktop/sound_server.test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?the build folder}" && pwd)
command -v pulseaudio >/dev/null && command -v pactl >/dev/null || { echo "SKIP: no pulseaudio"; exit 0; }
work=$(mktemp -d)
pulse_pid=
program_pid=
finish() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && { kill -CONT "$pulse_pid"; kill "$pulse_pid"; } 2>/dev/null
  rm -rf "$work"
  return 0
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_RUNTIME_DIR=$work/xdg PULSE_RUNTIME_PATH=$work/pulse HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$work/show" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$(dirname "$0")/../../vartelio.s3m" "$work/show/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/show/MIDAS.CFG" # a Sound Blaster 16

startServer() {
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
}

startShow() {
  (cd "$work/show" && exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=pulseaudio ASAN_OPTIONS=detect_leaks=0 \
     "$build/vartelio" --no-warning </dev/null >"$work/out.txt" 2>"$work/err.txt") &
  program_pid=$!
}

# The show goes on silent after its one line (within 20 s), and SIGTERM ends it with 143.
silentThenEnds() { # line
  for _ in $(seq 200); do grep -qxF "$1" "$work/err.txt" && break; sleep 0.1; done
  grep -qxF "$1" "$work/err.txt" || fail "[$case] no line within 20 s; standard error: $(cat "$work/err.txt")"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || fail "[$case] standard error: $(cat "$work/err.txt")"
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || fail "[$case] the show did not go on silent"
  kill -TERM "$program_pid"
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" = 143 ] || fail "[$case] SIGTERM ended it with $status, not 143; standard error: $(cat "$work/err.txt")"
  [ ! -s "$work/out.txt" ] || fail "[$case] standard output: $(cat "$work/out.txt")"
}

case="stopped before the start"
startServer
kill -STOP "$pulse_pid"
startShow
silentThenEnds "vartelio: the sound output never started playing; the show goes on without sound"
kill -CONT "$pulse_pid"; kill "$pulse_pid"; wait "$pulse_pid" 2>/dev/null || true
pulse_pid=

case="killed mid-show"
startServer
startShow
sleep 3
kill -KILL "$pulse_pid"; wait "$pulse_pid" 2>/dev/null || true
pulse_pid=
silentThenEnds "vartelio: the sound output stopped playing; the show goes on without sound"
echo "a sound server that does not answer, or goes mid-show: the silent show with its one line, SIGTERM 143: passed"
