#!/usr/bin/env bash
# The Windows program as a user gets it, from the zip, under wine: an X server (Xvfb) and a
# PulseAudio server with a null sink started here and ended by their ids, the program's console
# in a tmux server of its own. Ctrl+C in the setup dialog ends it with 130, one Esc cancels it,
# keys through a pipe answer it as on Linux; driven by keys in the console it writes the 14 bytes of MIDAS.CFG, the
# window then shows the show and Esc ends it with 0; without the module the start ends on its
# error line, also with 0.
#
#   tests/windows/program.sh BUILD_DIR      (the Windows build: vartelio-VERSION-win64.zip, wine/)
set -euo pipefail
build=$(cd "${1:?the Windows build folder}" && pwd)
work=$(mktemp -d)
socket=$work/tmux.sock
. "$(dirname "$0")/session.sh"

# Wine's Direct3D draws through OpenGL, which Xvfb gives in software (llvmpipe): three cores'
# worth for a bare presenter at 70 Hz. SDL's own software renderer costs half a core there, so
# the test still runs on a machine of two.
export SDL_RENDER_DRIVER=software
mkdir "$work/show"
version=$(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
(cd "$work/show" && unzip -q "$build/vartelio-$version-win64.zip")
show=$work/show/vartelio

# The program in an 80x25 console; its exit code lands in a file. Ctrl+C in the console reaches
# wine as SIGINT to the whole group: the shell around it lets it pass.
startInConsole() {
  rm -f "$work/exit"
  tmux -S "$socket" kill-server 2>/dev/null || true
  cat >"$work/run" <<EOF
#!/bin/sh
trap : INT
cd "$show" && "$wine" ./vartelio.exe
echo \$? >"$work/exit"
sleep 600
EOF
  chmod +x "$work/run"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s show "$work/run"
}
pane() { tmux -S "$socket" capture-pane -p -t show >"$work/pane"; cat "$work/pane"; }
waitFor() { # text seconds
  for _ in $(seq $(($2 * 10))); do pane | grep -qF "$1" && return 0; sleep 0.1; done
  fail "no \"$1\" within $2 s"
}
exitWithin() { # seconds
  for _ in $(seq $(($1 * 10))); do [ -f "$work/exit" ] && { cat "$work/exit"; return 0; }; sleep 0.1; done
  echo none
}

# Ctrl+C in the dialog leaves at once with 130, nothing saved.
startInConsole
waitFor "Select Sound Card" 60
tmux -S "$socket" send-keys -t show C-c
[ "$(exitWithin 10)" = 130 ] || fail "Ctrl+C in the dialog did not end it with 130"
[ ! -e "$show/MIDAS.CFG" ] || fail "Ctrl+C in the dialog left a MIDAS.CFG"

# One Esc in the dialog cancels it: the terminal sends a lone ESC byte, and nothing follows it.
startInConsole
waitFor "Select Sound Card" 60
tmux -S "$socket" send-keys -t show Escape
[ "$(exitWithin 10)" = 0 ] || fail "one Esc in the dialog did not cancel it"
pane | grep -qF "MIDAS Error: File does not exist" || fail "one Esc in the dialog did not end on the error line"
[ ! -e "$show/MIDAS.CFG" ] || fail "Esc in the dialog left a MIDAS.CFG"

# Keys through a pipe: its end is Esc, so nothing is saved; six CRs take every highlighted answer.
said=$(cd "$show" && printf '' | SDL_VIDEODRIVER=offscreen "$wine" ./vartelio.exe 2>/dev/null | tr -d '\r')
printf '%s\n' "$said" | grep -qx "Configuration NOT saved" || fail "an empty pipe said: $said"
[ ! -e "$show/MIDAS.CFG" ] || fail "an empty pipe left a MIDAS.CFG"
(cd "$show" && printf '\r\r\r\r\r\r' | SDL_VIDEODRIVER=offscreen timeout 10 "$wine" ./vartelio.exe >"$work/piped" 2>/dev/null) || true
tr -d '\r' <"$work/piped" | grep -qx "Configuration written to MIDAS.CFG" || fail "six CRs through a pipe: $(cat "$work/piped")"
[ "$(stat -c %s "$show/MIDAS.CFG")" = 14 ] || fail "six CRs through a pipe wrote no 14 bytes"
rm "$show/MIDAS.CFG"

# The dialog: Sound Blaster 16 is highlighted where a sound output is found; Enter takes every
# highlighted answer down to the mixing rate and output mode.
startInConsole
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
# The music starts once the notice about flashing lights has given way, 8 s after the window.
for _ in $(seq 20); do
  pactl list sink-inputs | grep -q "Sink Input" && break
  sleep 1
done
pactl list sink-inputs | grep -q "Sink Input" || fail "no sound reaches the sound server"
# The show gives an output 5 s to start playing before it goes on without sound.
sleep 6
! pane | grep -q "without sound" || fail "the show went on without sound"

# Esc as the keyboard gives it (XTEST) to the window with the focus; again while the show runs,
# as a loaded machine may take a while to give the window the focus.
for _ in $(seq 10); do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Escape
  [ "$(exitWithin 3)" != none ] && break
done
ended=$(exitWithin 30)
[ "$ended" = 0 ] || fail "Esc ended the show with $ended"


# No module: the one error line, exit code 0.
rm "$show/vartelio.s3m"
set +e
said=$(cd "$show" && "$wine" ./vartelio.exe </dev/null 2>&1)
code=$?
set -e
[ "$code" = 0 ] || fail "a missing module ended with $code"
printf '%s\n' "$said" | tr -d '\r' | grep -qx "MIDAS Error: File does not exist" ||
  fail "a missing module said: $said"

echo "vartelio.exe under wine: Ctrl+C in the dialog 130, one Esc cancels it, piped keys, setup dialog, MIDAS.CFG ($device, 14 bytes), $colours colours in the window, sound, Esc 0, missing module line: passed"
