#!/usr/bin/env bash
# The window-test lock of tests/xvfb_run_serial.sh is held by the runner only:
# neither the command, nor Xvfb, nor a child left running afterwards holds it.
# Runs with a private TMPDIR, so it has a lock file of its own.
set -euo pipefail
runner=$1
dir=$(mktemp -d)
trap 'if [ -s "$dir/child" ]; then kill "$(cat "$dir/child")" 2>/dev/null || true; fi; rm -rf "$dir"' EXIT
export TMPDIR=$dir
lock=$dir/quenta-xvfb-tests.lock

# Under the runner: report which of the command, its Xvfb and its child hold
# the lock file open, and leave the child running.
status=0
bash "$runner" -a bash -c '
  sleep 60 </dev/null >/dev/null 2>&1 &
  echo $! >"$TMPDIR/child"
  holders=
  for pid in $$ $! $(pgrep -P "$PPID" Xvfb || true); do
    if ls -l /proc/$pid/fd 2>/dev/null | grep -q "quenta-xvfb-tests.lock"; then holders="$holders $pid"; fi
  done
  [ -z "$(pgrep -P "$PPID" Xvfb || true)" ] && echo "no Xvfb under xvfb-run" >&2 && exit 3
  [ -n "$holders" ] && echo "lock held by$holders" >&2 && exit 2
  exit 0' || status=$?
child=$(cat "$dir/child")
if [ "$status" != 0 ]; then
  echo "the command under the runner failed ($status)" >&2
elif ! kill -0 "$child" 2>/dev/null; then
  echo "the child did not outlive its test" >&2
  status=1
elif ! flock -n "$lock" true; then
  echo "the lock is still held after the runner ended" >&2
  status=1
fi
exit "$status"
