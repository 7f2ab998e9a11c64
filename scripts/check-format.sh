#!/usr/bin/env bash
# Runs clang-format with the root .clang-format over every tracked C/C++ file of the named
# folders (default: the whole tree), prints the files it would change and exits 1 when there
# are any. A failing file is fixed with `clang-format -i FILE`.
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
mapfile -t files < <(git ls-files -- "$@" | grep -E '\.(h|hpp|c|cc|cpp)$' || true)
failing=()
if [ ${#files[@]} -gt 0 ]; then
  # One clang-format per batch of files; each change it would make is reported as FILE:LINE:COL: error.
  report=$(printf '%s\0' "${files[@]}" | xargs -0 clang-format --style=file --dry-run --Werror 2>&1 || true)
  mapfile -t failing < <(grep -oP '^[^:\s]+(?=:\d+:\d+: error)' <<<"$report" | sort -u || true)
  # A file clang-format cannot read at all is a failure too.
  if grep -q '^error:' <<<"$report"; then
    grep '^error:' <<<"$report" >&2
    failing+=("(unreadable)")
  fi
fi
for f in "${failing[@]}"; do echo "not formatted: $f"; done
echo "files failing clang-format: ${#failing[@]} of ${#files[@]}${*:+ in $*}"
[ ${#failing[@]} -eq 0 ]
