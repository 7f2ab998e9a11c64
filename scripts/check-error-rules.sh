#!/usr/bin/env bash
# Checks that the main header of every layer (scripts/error-rule-headers.txt) states the
# layer's error rule in a comment line starting "Error rule". With folders named, only the layers inside them are checked. Prints the
# headers that state none and exits 1 when there are any.
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
inside() {  # inside FOLDER: is the layer's folder one of the named ones (or below one)?
  [ $# -eq 1 ] && return 0
  local layer=$1; shift
  for f in "$@"; do
    f=${f%/}
    [ "$layer" = "$f" ] || [ "${layer#"$f"/}" != "$layer" ] && return 0
  done
  return 1
}
checked=0
missing=0
while read -r layer header; do
  case "$layer" in ''|'#'*) continue ;; esac
  inside "$layer" "$@" || continue
  checked=$((checked + 1))
  if [ ! -f "$header" ]; then
    echo "$layer: main header $header is missing"
    missing=$((missing + 1))
  elif ! grep -qE '^// *Error rule' "$header"; then
    echo "$layer: $header states no error rule"
    missing=$((missing + 1))
  fi
done < scripts/error-rule-headers.txt
echo "layers without a stated error rule: $missing of $checked"
[ "$missing" -eq 0 ]
