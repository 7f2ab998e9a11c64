#!/usr/bin/env bash
# Installs what is needed, builds a release tree and runs what the system has so far.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
build=${QUENTA_DEMO_BUILD:-build/demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_BENCHMARKS=OFF -DQUENTA_WERROR=OFF
cmake --build "$build" -j "$(nproc)"
bin="$build/bin"
if [ -x "$bin/quenta" ]; then
  exec bash scripts/run-quenta.sh "$build"
fi
echo "The main program is not built yet; showing the demonstration vehicle database instead."
exec "$bin/krmxinfo" "$bin/Database"
