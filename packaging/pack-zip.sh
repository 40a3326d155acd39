#!/usr/bin/env sh
# Packs FOLDER into ZIP the same way every time: members in byte order of their names, no folder
# entries, every file dated at EPOCH (seconds, in UTC), read-only for all but the owner (programs
# executable), and none of zip's extra fields (owner ids, times beyond DOS's).
#   packaging/pack-zip.sh FOLDER ZIP EPOCH
set -eu
folder=${1:?usage: pack-zip.sh FOLDER ZIP EPOCH}
zip=${2:?usage: pack-zip.sh FOLDER ZIP EPOCH}
epoch=${3:?usage: pack-zip.sh FOLDER ZIP EPOCH}
case $zip in /*) ;; *) zip=$PWD/$zip ;; esac
rm -f "$zip"
cd "$(dirname "$folder")"
name=$(basename "$folder")
chmod -R u=rwX,go=rX "$name"
find "$name" -exec touch -h -d "@$epoch" {} +
find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$zip"
