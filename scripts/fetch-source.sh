#!/usr/bin/env bash
# Unpacks Debian's source packages, each into FOLDER/<package> (kept when it is there already).
# The source entries are made from the machine's own apt sources (each binary entry read as a
# source entry), in a private apt state under FOLDER, so the system's lists and sources are left
# alone. The newest version is tried first; where a mirror lacks its source (a security update's),
# the next one.
#
#   scripts/fetch-source.sh FOLDER PACKAGE...
set -euo pipefail
folder=${1:?the folder to unpack into}
shift
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
apt_dir=$folder/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources/derived.list"
             -o "Dir::Etc::SourceParts=$apt_dir/sources" -o "Dir::State::Lists=$apt_dir/lists"
             -o "APT::Sandbox::User=root")
ready=0
for package in "$@"; do
  [ -d "$folder/$package" ] && continue
  if [ "$ready" -eq 0 ]; then
    rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done >"$apt_dir/sources/derived.list"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
    done
    apt-get "${apt_options[@]}" update -qq
    ready=1
  fi
  work=$folder/$package.partial
  rm -rf "$work" && mkdir -p "$work"
  fetched=0
  for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -ruV); do
    if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
      fetched=1
      break
    fi
    rm -rf "${work:?}"/*
  done
  [ "$fetched" -eq 1 ] || { echo "fetch-source: no source of $package could be fetched" >&2; exit 1; }
  dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "fetch-source: $package's source not unpacked" >&2; exit 1; }
  mv "$dir" "$folder/$package" && rm -rf "$work"
done
rm -rf "$apt_dir"
