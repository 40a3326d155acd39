#!/usr/bin/env bash
# Installs the Debian packages that building (run) or testing (test) needs, when any is missing.
# As root: apt-get update when the package lists are missing or older than a day, then install.
# Otherwise: prints the exact sudo line and stops.
set -euo pipefail

run_packages=(g++ make cmake pkg-config libsdl2-dev libxmp-dev libpng-dev)
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev tmux xvfb clang-tidy-14 libx11-dev
               libxtst-dev dpkg-dev file lintian desktop-file-utils appstream reuse diffoscope-minimal locales
               pulseaudio pulseaudio-utils libgl1-mesa-dri libglx-mesa0)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) wanted=("$@") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "vartelio needs these packages: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

lists=/var/lib/apt/lists
if [ -z "$(find "$lists" -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -n 1)" ]; then
  apt-get -o DPkg::Lock::Timeout=900 update -qq
fi
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
