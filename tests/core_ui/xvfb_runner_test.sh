#!/usr/bin/env bash
# Window tests run side by side: each run of tests/xvfb_run.sh has an X server
# of its own, and a child that a test leaves running keeps nothing waiting.
set -euo pipefail
runner=$1
dir=$(mktemp -d)
trap 'for f in "$dir"/child*; do [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null; done; rm -rf "$dir"' EXIT

# Two runs at once, each holding its server while the other starts.
probe='xdpyinfo >/dev/null && echo "$DISPLAY" >"$1" && sleep 1 && xdpyinfo >/dev/null'
bash "$runner" -a -s "-screen 0 640x480x24" bash -c "$probe" _ "$dir/a" &
first=$!
bash "$runner" -a -s "-screen 0 640x480x24" bash -c "$probe" _ "$dir/b" &
second=$!
wait "$first" || { echo "the first run failed" >&2; exit 1; }
wait "$second" || { echo "the second run failed" >&2; exit 1; }
if [ "$(cat "$dir/a")" = "$(cat "$dir/b")" ]; then
  echo "both runs had display $(cat "$dir/a")" >&2
  exit 1
fi

# A child left running does not hold the runner, and the server goes with it.
start=$SECONDS
bash "$runner" -a bash -c 'sleep 60 </dev/null >/dev/null 2>&1 & echo $! >"$1"; echo "$DISPLAY" >"$2"' _ "$dir/child" "$dir/display"
if (( SECONDS - start > 20 )); then
  echo "the runner waited for the test's child" >&2
  exit 1
fi
if DISPLAY=$(cat "$dir/display") xdpyinfo >/dev/null 2>&1; then
  echo "the X server outlived its test" >&2
  exit 1
fi
# The exit status of the test is the runner's.
status=0
bash "$runner" -a bash -c 'exit 7' || status=$?
[ "$status" = 7 ] || { echo "the runner answered $status for a test that failed with 7" >&2; exit 1; }
