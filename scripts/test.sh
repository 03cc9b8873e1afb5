#!/usr/bin/env bash
# The one test command: installs what is missing, builds with sanitizers and
# runs every test, then the address-space limit tests on a plain build.
# Usage: scripts/test.sh [extra ctest arguments for the sanitized run]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

build_dir=${BUILD_DIR:-build/test}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DKORM_SANITIZE=ON -DKORM_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@"

# The sanitizers reserve address space of their own, so the tests under a
# real address-space limit skip themselves above: they run on a plain build.
plain_dir=${PLAIN_BUILD_DIR:-build/plain}
cmake -S . -B "$plain_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DKORM_SANITIZE=OFF -DKORM_BENCH=OFF >/dev/null
cmake --build "$plain_dir" -j "$jobs" --target test_address_space
ctest --test-dir "$plain_dir" --output-on-failure -R '^test_address_space$'
