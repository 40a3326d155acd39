#!/usr/bin/env bash
# Every file of the tree says its copyright and licence: `reuse lint` passes on the working tree,
# and the annotations by path in .reuse/dep5 give files that do not exist yet, in folders that do
# not exist yet, the licence of their kind (code and documents MIT, pictures and music CC-BY-4.0).
#   tests/licence.test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$source_dir" && reuse lint) >"$work/lint.txt" 2>&1; then
  cat "$work/lint.txt"
  echo "FAIL: reuse lint: a file above has no copyright or licence, or a licence has no text in LICENSES/" >&2
  exit 1
fi

# Where a new file lands, and the licence it must get.
cases=(
  docs/guide.md                         MIT
  docs/pictures/screen.png              CC-BY-4.0
  platform/newos/window.cpp             MIT
  platform/newos/CMakeLists.txt         MIT
  web/parts/about.js                    MIT
  tests/newarea/case.test.sh            MIT
  tests/data/golden/scene99.png         CC-BY-4.0
  assets/IMG_29.pcx                     CC-BY-4.0
  assets/README.md                      MIT
  vartelio.s3m                          CC-BY-4.0
  tools/soundtrack/score.cpp            CC-BY-4.0
  tools/soundtrack/instruments.cpp      MIT
  fuzz/corpus/s3m/new-seed              MIT
  packaging/org.vartelio.vartelio.metainfo.xml  CC0-1.0
  .ci/another-step                      MIT
)
tree=$work/tree
mkdir -p "$tree/.reuse"
cp "$source_dir/.reuse/dep5" "$tree/.reuse/"
cp -r "$source_dir/LICENSES" "$tree/"
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  mkdir -p "$tree/$(dirname "${cases[i]}")"
  echo "content" >"$tree/${cases[i]}"
done
(cd "$tree" && reuse spdx) >"$work/spdx.txt"
failed=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  got=$(awk -v name="./${cases[i]}" '$1 == "FileName:" { inside = ($2 == name) }
                                     inside && $1 == "LicenseInfoInFile:" { print $2 }' "$work/spdx.txt")
  if [ "$got" != "${cases[i + 1]}" ]; then
    echo "FAIL: a new ${cases[i]} gets \"${got:-no licence}\", not ${cases[i + 1]}" >&2
    failed=1
  fi
done
exit $failed
