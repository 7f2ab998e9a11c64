#!/usr/bin/env bash
# xvfb-run -a picks its display number racily when two window tests start at
# once; ctest runs tests in parallel, so the window tests take turns here.
set -euo pipefail
lock=${TMPDIR:-/tmp}/quenta-xvfb-tests.lock
exec flock "$lock" xvfb-run "$@"
