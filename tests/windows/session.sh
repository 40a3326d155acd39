# Sourced by tests/windows/program.sh and scripts/measure-windows.sh: an X server (Xvfb, on the
# first free display it finds) and a PulseAudio server playing into a null sink, both of this run
# alone and ended by their ids at the exit, and wine with a prefix in the Windows build folder.
# Needs: $build (the Windows build folder) and $work (a scratch folder, removed at the exit).
wine=${VARTELIO_WINE:-/usr/lib/wine/wine64}
xvfb_pid=
pulse_pid=
session_end() {
  [ -n "${socket:-}" ] && tmux -S "$socket" kill-server 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  return 0
}
trap session_end EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/pane" ] && cat "$work/pane" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

export XDG_RUNTIME_DIR=$work/xdg PULSE_RUNTIME_PATH=$work/pulse HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
  --load="module-native-protocol-unix" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"

export WINEPREFIX=$build/wine WINEDEBUG=-all
