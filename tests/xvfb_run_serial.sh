#!/usr/bin/env bash
# xvfb-run -a picks its display number racily when two window tests start at
# once; ctest runs tests in parallel, so the window tests take turns here.
# Only flock itself holds the lock (-o closes it in the command): an Xvfb or a
# child that outlives its test never keeps the next window test waiting.
set -euo pipefail
lock=${TMPDIR:-/tmp}/quenta-xvfb-tests.lock
exec flock -o "$lock" xvfb-run "$@"
