#!/usr/bin/env bash
# The Windows program as a user gets it, from the zip, under wine: an X server (Xvfb) and a
# PulseAudio server with a null sink started here and ended by their ids, the program's console
# in a tmux server of its own. The first run's setup dialog is driven by keys and writes the 14
# bytes of MIDAS.CFG, the window then shows the show and Esc ends it with 0; without the module
# the start ends on its error line, also with 0.
#
#   tests/windows/program.sh BUILD_DIR      (the Windows build: vartelio-win64.zip, wine/)
set -euo pipefail
build=$(cd "${1:?the Windows build folder}" && pwd)
work=$(mktemp -d)
socket=$work/tmux.sock
. "$(dirname "$0")/session.sh"

mkdir "$work/show"
(cd "$work/show" && unzip -q "$build/vartelio-win64.zip")
show=$work/show/vartelio

# The program in an 80x25 console; its exit code lands in a file.
cat >"$work/run" <<EOF
#!/bin/sh
cd "$show" && "$wine" ./vartelio.exe
echo \$? >"$work/exit"
sleep 600
EOF
chmod +x "$work/run"
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s show "$work/run"
pane() { tmux -S "$socket" capture-pane -p -t show >"$work/pane"; cat "$work/pane"; }
waitFor() { # text seconds
  for _ in $(seq $(($2 * 10))); do pane | grep -qF "$1" && return 0; sleep 0.1; done
  fail "no \"$1\" within $2 s"
}

# The dialog: Sound Blaster 16 is highlighted where a sound output is found; Enter takes every
# highlighted answer down to the mixing rate and output mode.
waitFor "Select Sound Card" 60
pane | grep -q "Sound Blaster 16" || fail "the card list"
for _ in $(seq 20); do
  [ -f "$show/MIDAS.CFG" ] && break
  tmux -S "$socket" send-keys -t show Enter
  sleep 1.5
done
waitFor "Configuration written to MIDAS.CFG" 10
[ "$(stat -c %s "$show/MIDAS.CFG")" = 14 ] || fail "MIDAS.CFG is not 14 bytes"
device=$(od -An -tu2 -N2 "$show/MIDAS.CFG" | tr -d ' ')
[ "$device" = 3 ] || fail "the device saved is $device, not the Sound Blaster 16 (3)"

# The window: the show's pictures on screen, and the music reaching the sound server.
window=
for _ in $(seq 300); do
  window=$(xdotool search --name '^vartelio$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window named vartelio"
# The screen's colours, sampled: a black or a blank window has a handful.
screenColours() {
  xwd -root -silent >"$work/screen.xwd"
  python3 - "$work/screen.xwd" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header, = struct.unpack('>I', data[:4])
width, height = struct.unpack('>II', data[16:24])
bpl, = struct.unpack('>I', data[48:52])
ncolors, = struct.unpack('>I', data[76:80])
start = header + ncolors * 12
seen = set()
for y in range(0, height, 4):
    row = data[start + y * bpl:start + y * bpl + width * 4]
    for x in range(0, len(row), 16):
        seen.add(row[x:x + 3])
print(len(seen))
EOF
}
colours=0
for _ in $(seq 30); do
  colours=$(screenColours)
  [ "$colours" -gt 8 ] && break
  sleep 1
done
[ -n "${WINDOWS_KEEP:-}" ] && cp "$work/screen.xwd" "$WINDOWS_KEEP/"
[ "$colours" -gt 8 ] || fail "the screen shows $colours colours: no picture"
pactl list sink-inputs | grep -q "Sink Input" || fail "no sound reaches the sound server"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" Escape
for _ in $(seq 200); do [ -f "$work/exit" ] && break; sleep 0.1; done
[ -f "$work/exit" ] || fail "Esc did not end the show"
[ "$(cat "$work/exit")" = 0 ] || fail "Esc ended the show with $(cat "$work/exit")"

# No module: the one error line, exit code 0.
rm "$show/vartelio.s3m"
set +e
said=$(cd "$show" && "$wine" ./vartelio.exe </dev/null 2>&1)
code=$?
set -e
[ "$code" = 0 ] || fail "a missing module ended with $code"
printf '%s\n' "$said" | tr -d '\r' | grep -qx "MIDAS Error: File does not exist" ||
  fail "a missing module said: $said"

echo "vartelio.exe under wine: setup dialog, MIDAS.CFG ($device, 14 bytes), $colours colours in the window, sound, Esc 0, missing module line: passed"
