#!/usr/bin/env bash
# Builds the Debian package from a Release tree of its own, with Debian's
# hardening flags (dpkg-buildflags, hardening=+all), and prints its path.
#
#   scripts/package.sh [BUILD_DIR]      (default build/pkg)
#
# QUENTA_JOBS sets the build's parallel jobs (default: the processor count).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-build/pkg}
jobs=${QUENTA_JOBS:-$(nproc)}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The tests are not built here: install() does not wait for the whole tree.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_BENCHMARKS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQUENTA_MODULE_RELRO=ON \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$jobs" --target quenta_package_contents
rm -f "$build"/package/*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
ls "$build"/package/quenta_*.deb
