#!/usr/bin/env bash
# The installed program under ROOT (a DESTDIR or an unpacked package), run from folders other than
# its own, as a table of cases: where MIDAS.CFG goes for each XDG_CONFIG_HOME and HOME, that the
# installed module is played, and that nothing is written into a current folder without a module.
# A current folder that holds vartelio.s3m keeps everything there, as always.
#   tests/desktop/installed_run.sh ROOT MODULE
set -euo pipefail
root=$1
module=$2
program=$root/usr/games/vartelio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case]: $*" >&2; failures=$((failures + 1)); }

# Runs the program in folder $1 with the environment in $3 and the options after it, the keys read
# from the file $keys (the setup's six highlighted answers unless set otherwise); once the show is
# on (the file $2 is there and a second has passed), SIGTERM, which ends it with 143.
printf '\r\r\r\r\r\r' >"$work/enters"
keys=$work/enters
run() {
  local folder=$1 config=$2 environment=$3
  shift 3
  # shellcheck disable=SC2086
  (cd "$folder" && exec env -i PATH="$PATH" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
     $environment "$program" "$@" <"$keys" >"$work/out.txt" 2>"$work/err.txt") &
  local pid=$!
  for _ in $(seq 100); do [ -f "$config" ] && break; sleep 0.1; done
  sleep 1
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
}

# case | current folder holds the module | environment | where MIDAS.CFG must be
cases=(
  "XDG_CONFIG_HOME set|no|HOME=$work/home XDG_CONFIG_HOME=$work/config|$work/config/vartelio/MIDAS.CFG"
  "XDG_CONFIG_HOME unset|no|HOME=$work/home|$work/home/.config/vartelio/MIDAS.CFG"
  "XDG_CONFIG_HOME relative, ignored|no|HOME=$work/home XDG_CONFIG_HOME=config|$work/home/.config/vartelio/MIDAS.CFG"
  "the current folder holds the module|yes|HOME=$work/home XDG_CONFIG_HOME=$work/config|HERE/MIDAS.CFG"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case holds environment config <<<"$entry"
  rm -rf "$work/home" "$work/config" "$work/here"
  mkdir -p "$work/home" "$work/here"
  [ "$holds" = yes ] && cp "$module" "$work/here/vartelio.s3m"
  config=${config/HERE/$work/here}
  run "$work/here" "$config" "$environment"
  [ "$status" = 143 ] || fail "exit code $status, not 143 from SIGTERM during the show"
  [ "$(stat -c %s "$config" 2>/dev/null)" = 14 ] || fail "no 14-byte MIDAS.CFG at $config"
  [ -f "$config" ] && answered=$(od -An -tx1 "$config" | tr -d ' \n')
  [ "$(cat "$work/out.txt")" = "Configuration written to MIDAS.CFG" ] || fail "standard output: $(cat "$work/out.txt")"
  [ ! -s "$work/err.txt" ] || fail "standard error: $(cat "$work/err.txt")"
  if [ "$holds" = yes ]; then
    [ ! -e "$work/config" ] && [ ! -e "$work/home/.config" ] || fail "a configuration folder was made"
  else
    [ -z "$(ls -A "$work/here")" ] || fail "written into the current folder: $(ls -A "$work/here")"
  fi
done

# --setup with a MIDAS.CFG there (No Sound): the six answers write the bytes they wrote above
# over it; an input that ends at once (Esc) keeps it, and the show starts all the same.
environment="HOME=$work/home XDG_CONFIG_HOME=$work/config"
rm -rf "$work/here" && mkdir "$work/here"
config=$work/config/vartelio/MIDAS.CFG
no_sound=0400ffffffffffffffff44ac0000
for entry in "answered|$work/enters|Configuration written to MIDAS.CFG|$answered" \
             "cancelled|/dev/null|Configuration NOT saved|$no_sound"; do
  IFS='|' read -r name keys line bytes <<<"$entry"
  case="--setup, $name"
  mkdir -p "$(dirname "$config")"
  printf '\x04\x00\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\x00\x00' >"$config"
  run "$work/here" "$config" "$environment" --setup
  [ "$status" = 143 ] || fail "exit code $status, not 143 from SIGTERM during the show"
  [ "$(cat "$work/out.txt")" = "$line" ] || fail "standard output: $(cat "$work/out.txt")"
  [ "$(od -An -tx1 "$config" | tr -d ' \n')" = "$bytes" ] || fail "MIDAS.CFG: $(od -An -tx1 "$config")"
done
keys=$work/enters

# The installed module gone, a configured user: the setup is not asked again, nothing is written
# where the program was started, and the start ends on its line at once, with the module's place
# on standard error.
case="the installed module gone"
data=$(realpath "$root/usr/share/games/vartelio")
mv "$data/vartelio.s3m" "$work/kept.s3m"
rm -rf "$work/here" && mkdir "$work/here"
printf '\x04\x00\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\x00\x00' >"$config"
status=0
(cd "$work/here" && exec env -i PATH="$PATH" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
   $environment timeout 20 "$program" </dev/null >"$work/out.txt" 2>"$work/err.txt") || status=$?
mv "$work/kept.s3m" "$data/vartelio.s3m"
[ "$status" = 0 ] || fail "exit code $status, not 0 after the sound error"
[ "$(cat "$work/out.txt")" = "MIDAS Error: File does not exist" ] || fail "standard output: $(cat "$work/out.txt")"
grep -qxF "The file: vartelio.s3m, looked for in $data" "$work/err.txt" || fail "standard error: $(cat "$work/err.txt")"
[ -z "$(ls -A "$work/here")" ] || fail "written into the current folder: $(ls -A "$work/here")"
[ "$(od -An -tx1 "$config" | tr -d ' \n')" = "$no_sound" ] || fail "MIDAS.CFG: $(od -An -tx1 "$config")"

case="--version"
[ "$("$program" --version)" = "vartelio $(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] ||
  fail "$("$program" --version)"
[ "$failures" -eq 0 ] && echo "installed program: ${#cases[@]} folder cases, --setup twice, the module gone and --version pass"
exit "$failures"
