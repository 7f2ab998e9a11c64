#!/usr/bin/env bash
# Runs the installation launcher on the demonstration medium. Install and
# Remove act on a private installation root (LUMORA_DPKG_ROOT, default a
# folder under /tmp) with its own package database: no administrator rights
# are needed and the machine's own package database is never touched.
#   scripts/run-lumora.sh BUILD_DIR [MEDIUM_DIR]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [MEDIUM_DIR]" >&2; exit 2; }
medium=${2:-${TMPDIR:-/tmp}/lumora-medium}
"$(dirname "$0")/make-lumora-medium.sh" "$1" "$medium" >/dev/null
export LUMORA_DPKG_ROOT=${LUMORA_DPKG_ROOT:-${TMPDIR:-/tmp}/lumora-root}
mkdir -p "$LUMORA_DPKG_ROOT"
echo "medium: $medium, installation root: $LUMORA_DPKG_ROOT" >&2
exec "$medium/lumora" "${@:3}"
