#!/usr/bin/env bash
# Installs what is needed, builds the Debug tree with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through ctest; then the
# ThreadSanitizer tree's threaded tests and a brief run of every benchmark of
# the Release tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
# The house style first (seconds): formatting, member names and error rules of the folders in
# scripts/style-folders.txt.
bash scripts/check-style.sh
build=${QUENTA_TEST_BUILD:-build/test}
tsan=${QUENTA_TSAN_BUILD:-build/tsan}
release=${QUENTA_RELEASE_BUILD:-build/rel}
package=${QUENTA_PACKAGE_BUILD:-build/pkg}
jobs=${QUENTA_JOBS:-$(nproc)}
# ctest counts two slots a core: a GUI-free test program takes two, a window test one.
slots=$((jobs * 2))

# The checking trees keep line tables only (-g1): a sanitizer's report still names file and line,
# and the trees fit a small disk.
lines_only=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_SANITIZE=ON -DQUENTA_BENCHMARKS=OFF "${lines_only[@]}"
cmake --build "$build" -j "$jobs"

# The other two trees build at the lowest priority while the tests below run: the window tests
# spend most of their time waiting on the simulated line and the toolkit, and get the processor
# first whenever they need it.
# ThreadSanitizer: the GUI-free code in a tree of its own, and the test programs that start threads
# (label "threads"). The Release tree with the benchmarks, as the README builds it (the product,
# the tools and the benchmarks; the test programs are built and run in the Debug trees): it must
# compile warning-free (-Werror) too. The package's own hardened Release tree.
later_log=$(mktemp)
(
  set -e
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_TSAN=ON -DQUENTA_BENCHMARKS=OFF "${lines_only[@]}"
  nice -n 19 cmake --build "$tsan" -j "$jobs" --target thread_tests
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_BENCHMARKS=ON -DQUENTA_TESTS=OFF
  nice -n 19 cmake --build "$release" -j "$jobs"
  QUENTA_JOBS=$jobs nice -n 19 bash scripts/package.sh "$package"
) >"$later_log" 2>&1 &
later=$!
trap 'kill "$later" 2>/dev/null || true; rm -f "$later_log"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$slots" --timeout 600

later_status=0
wait "$later" || later_status=$?
cat "$later_log"
if [ "$later_status" -ne 0 ]; then
  echo "building the ThreadSanitizer, the Release or the package tree failed" >&2
  exit "$later_status"
fi

# A data race fails the run.
ctest --test-dir "$tsan" -L threads --output-on-failure -j "$slots" --timeout 600

# Every benchmark program runs once briefly so that a broken benchmark shows here, not on a
# measuring day.
bash scripts/bench-smoke.sh "$release"

# The package, built above from its own Release tree with Debian's hardening flags, installed
# with apt into a minimal Debian 12 root made by debootstrap (cached, see the script), started
# there against boxsim, then reinstalled, upgraded, removed and purged. A package that cannot
# run fails the run here.
QUENTA_JOBS=$jobs bash scripts/package-test.sh "$package"
