#!/usr/bin/env bash
# Runs a window test on an X server of its own. Xvfb chooses a free display
# itself (-displayfd), so window tests started together by ctest never race
# for a display number and need no lock; the server goes when the test ends.
# Takes xvfb-run's options as the tests give them: [-a] [-s "server args"] command...
set -euo pipefail
server_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s) server_args=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-a] [-s server-args] command..." >&2; exit 2; }

dir=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" </dev/null &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display in 10 s" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
