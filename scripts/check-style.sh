#!/usr/bin/env bash
# The house-style checks: clang-format, the include order and every layer's error rule over the
# whole tree, member names over the folders listed in scripts/style-folders.txt (or every check over
# the folders named). Exits 1 when any fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then
  folders=("$@")
else
  mapfile -t folders < <(grep -vE '^\s*(#|$)' "$here/style-folders.txt" | awk '{print $1}')
fi
if [ ${#folders[@]} -eq 0 ]; then
  echo "no folders to check" >&2
  exit 1
fi
status=0
for f in "${folders[@]}"; do
  if [ -z "$(git -C "$here/.." ls-files -- "$f" | head -1)" ]; then
    echo "no tracked files in $f" >&2
    status=1
  fi
done
# Formatting and the include order hold for the whole tree; member names and error rules for the
# folders listed.
if [ $# -gt 0 ]; then
  bash "$here/check-format.sh" "${folders[@]}" || status=1
else
  bash "$here/check-format.sh" || status=1
  python3 "$here/check-includes.py" || status=1
fi
python3 "$here/check-members.py" "${folders[@]}" || status=1
if [ $# -gt 0 ]; then
  bash "$here/check-error-rules.sh" "${folders[@]}" || status=1
else
  bash "$here/check-error-rules.sh" || status=1
fi
exit "$status"
