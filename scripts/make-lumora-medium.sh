#!/usr/bin/env bash
# Puts the demonstration installation medium together in OUT_DIR: the
# launcher, its INI files and pages from tools/lumora_medium, the install
# and remove commands, and the system's Debian package, built afresh by
# cpack from BUILD_DIR.
#   scripts/make-lumora-medium.sh BUILD_DIR OUT_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$2
src=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$build/bin/lumora" ] || { echo "$build/bin/lumora is missing: build the tree first" >&2; exit 1; }
rm -f "$build"/package/quenta_*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
package=$(ls "$build"/package/quenta_*.deb | head -n1)
mkdir -p "$out"
cp -R "$src/tools/lumora_medium/." "$out/"
cp "$build/bin/lumora" "$out/lumora"
cp "$package" "$out/quenta.deb"
echo "$out"
