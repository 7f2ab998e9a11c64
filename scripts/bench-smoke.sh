#!/usr/bin/env bash
# Runs every benchmark program of a built Release tree once, briefly: a smoke
# run that checks each starts, runs each benchmark and finishes cleanly (the
# figures are not judged). Window benchmarks run under Xvfb.
# Usage: scripts/bench-smoke.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
bench="$build/bench"
[ -d "$bench" ] || { echo "no benchmarks in $bench" >&2; exit 1; }
export QUENTA_BENCH_SMOKE=1
status=0
for program in "$bench"/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=$(basename "$program")
  # Helper programs of a benchmark, not benchmarks themselves.
  case "$name" in startup_bare_frame) continue ;; esac
  log="$build/bench-smoke-$name.log"
  run=("$program" --benchmark_min_time=0.01)
  limit=300
  case "$name" in
    # They start the program's window or draw into one.
    startup_bench | datalist_kline_bench | datalist_views_bench | textlist_bench)
      run=(bash "$here/tests/xvfb_run.sh" -a -s "-screen 0 1280x1024x24" "${run[@]}")
      ;;
  esac
  start=$(date +%s%N)
  if ! timeout "$limit" "${run[@]}" >"$log" 2>&1 || grep -q "ERROR OCCURRED" "$log"; then
    echo "benchmark smoke run failed: $name (log: $log)" >&2
    tail -20 "$log" >&2
    status=1
  fi
  echo "$name: $(( ($(date +%s%N) - start) / 1000000 )) ms"
done
exit $status
