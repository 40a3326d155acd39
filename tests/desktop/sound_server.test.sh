#!/usr/bin/env bash
# The show against a PulseAudio server of its own (a null sink) that stops answering: stopped
# before the start, the open of its output gives up after 5 seconds, the show goes on silent with
# one line, and SIGTERM then ends it as always (143).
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
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
  --load="module-native-protocol-unix" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
kill -STOP "$pulse_pid"

cp "$(dirname "$0")/../../vartelio.s3m" "$work/show/"
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x0a\x00' >"$work/show/MIDAS.CFG" # a Sound Blaster 16
(cd "$work/show" && exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=pulseaudio ASAN_OPTIONS=detect_leaks=0 \
   "$build/vartelio" --no-warning </dev/null >"$work/out.txt" 2>"$work/err.txt") &
program_pid=$!
line="vartelio: the sound output never started playing; the show goes on without sound"
for _ in $(seq 200); do grep -qxF "$line" "$work/err.txt" && break; sleep 0.1; done
grep -qxF "$line" "$work/err.txt" || fail "no line within 20 s; standard error: $(cat "$work/err.txt")"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the show did not go on silent"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" = 143 ] || fail "SIGTERM ended it with $status, not 143; standard error: $(cat "$work/err.txt")"
[ ! -s "$work/out.txt" ] || fail "standard output: $(cat "$work/out.txt")"
echo "a sound server that does not answer: the silent show with its line after the open's 5 s, SIGTERM 143: passed"
