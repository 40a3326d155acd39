#!/usr/bin/env bash
# The text screen's font for the window build: the PC's 8x16 font as Debian's console-data ships
# it (a PSF file with a Unicode table) and that package's copyright file, taken from the package
# once into the given folder. Only the package is fetched; nothing is installed.
#
#   scripts/font-deps.sh FOLDER
set -euo pipefail
folder=${1:?usage: scripts/font-deps.sh FOLDER}
[ -f "$folder/default8x16.psf.gz" ] && [ -f "$folder/copyright" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get -o APT::Sandbox::User=root download -qq console-data)
dpkg-deb -x "$work"/console-data_*.deb "$work/x"
mkdir -p "$folder"
cp "$work/x/usr/share/consolefonts/default8x16.psf.gz" "$work/x/usr/share/doc/console-data/copyright" "$folder/"
