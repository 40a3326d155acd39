#!/usr/bin/env bash
# A release's files, from the commit checked out here: vartelio-VERSION.tar.gz (the source as
# `git archive` gives it), the .deb and the Windows zip built from the same tree, and SHA256SUMS
# of the three, all in the given folder. Changes not committed are refused: the source archive is
# the commit, and the packages must be built from exactly it.
#   scripts/dist.sh OUT_DIR DEB WINDOWS_ZIP
#   scripts/dist.sh --check      (only whether the tree is committed, before the packages are built)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "dist: the tree has changes not committed; commit them first (the release is the commit)" >&2
  exit 1
fi
[ "${1:-}" = --check ] && exit 0
out=${1:?usage: scripts/dist.sh OUT_DIR DEB WINDOWS_ZIP}
deb=${2:?usage: scripts/dist.sh OUT_DIR DEB WINDOWS_ZIP}
zip=${3:?usage: scripts/dist.sh OUT_DIR DEB WINDOWS_ZIP}
version=$(sed -n 's/^project(vartelio VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out"
tarball=vartelio-$version.tar.gz
# git's own gzip, the commit's time for every member: the same bytes from the same commit.
git -c tar.tar.gz.command="git archive gzip" archive --format=tar.gz --prefix="vartelio-$version/" \
  -o "$out/$tarball" HEAD
cp "$deb" "$zip" "$out/"
(cd "$out" && sha256sum "$tarball" "$(basename "$deb")" "$(basename "$zip")" >SHA256SUMS)
echo "dist: $out"
cat "$out/SHA256SUMS"
