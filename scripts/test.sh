#!/usr/bin/env bash
# Installs what is needed, builds the Debug tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
build=${QUENTA_TEST_BUILD:-build/test}
jobs=${QUENTA_JOBS:-$(nproc)}
# ctest counts two slots a core: a GUI-free test program takes two, a window test one.
slots=$((jobs * 2))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_SANITIZE=ON -DQUENTA_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$slots" --timeout 600

# ThreadSanitizer: the GUI-free code in a tree of its own, and the test programs that start threads
# (label "threads"). A data race fails the run.
tsan=${QUENTA_TSAN_BUILD:-build/tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_TSAN=ON -DQUENTA_BENCHMARKS=OFF
cmake --build "$tsan" -j "$jobs" --target thread_tests
ctest --test-dir "$tsan" -L threads --output-on-failure -j "$slots" --timeout 600

# The Release tree with the benchmarks, as the README builds it (the product, the tools and the
# benchmarks; the test programs are built and run in the trees above): it must compile
# warning-free (-Werror), and every benchmark program runs once briefly so that a broken
# benchmark shows here, not on a measuring day.
release=${QUENTA_RELEASE_BUILD:-build/rel}
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_BENCHMARKS=ON -DQUENTA_TESTS=OFF
cmake --build "$release" -j "$jobs"
bash scripts/bench-smoke.sh "$release"
