#!/bin/bash
# Builds the fuzz targets with clang, libFuzzer and the sanitizers (build/fuzz)
# and runs them, two at a time.
#
#   scripts/fuzz.sh [TARGET] [SECONDS]
#
# TARGET is one target (e.g. dictionary_fuzz) or "all" (the default); each
# runs SECONDS seconds (default 60). A target starts from its seeds in
# tests/fuzz/corpus and grows a working corpus under build/fuzz/corpus; what
# breaks a rule is written to build/fuzz/artifacts/TARGET. The exit status is
# 1 when any target found something.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
target=${1:-all}
seconds=${2:-60}
jobs=${QUENTA_FUZZ_JOBS:-2}

export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUENTA_SANITIZE=ON -DQUENTA_LIBFUZZER=ON \
    -DQUENTA_GUI=OFF -DQUENTA_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j4 --target fuzz_targets

if [ "$target" = all ]; then
  targets=$(cd "$build/fuzz" && ls)
else
  targets=$target
fi

# One target: its working corpus, its artifacts, its log; prints its executions.
run_one() {
  local name=$1 seeds=$root/tests/fuzz/corpus/${1%_fuzz}
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  [ -d "$seeds" ] || seeds=
  local rc=0
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" "$build/corpus/$name" ${seeds:+"$seeds"} \
    >"$build/artifacts/$name.log" 2>&1 || rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/artifacts/$name.log")
  if [ "$rc" -eq 0 ]; then
    echo "$name: ${runs:-?} executions, nothing found"
  else
    echo "$name: FOUND something (exit $rc), see $build/artifacts/$name.log and $build/artifacts/$name/"
  fi
  return "$rc"
}

status=0
running=0
for name in $targets; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
