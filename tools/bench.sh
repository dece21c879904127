#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one of them briefly: each
# bench_* program of bench/*.cpp for a moment per case, and each measuring
# script of bench/*.py in its quick mode. It checks that they all still run,
# not how fast: no timing is judged here.
#
#   tools/bench.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
jobs=${FRETPAD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFRETPAD_TESTS=OFF -DFRETPAD_BENCH=ON \
  -DFRETPAD_WERROR=ON -DFRETPAD_REQUIRE_TEST_DEPS=ON >/dev/null
cmake --build "$build" -j"$jobs"
status=0
for src in "$root"/bench/*.cpp; do
  name=bench_$(basename "$src" .cpp)
  echo "== $name"
  if ! "$build/$name" --benchmark_min_time=0.01 >"$build/$name.out" 2>&1; then
    echo "$name FAILED; the end of its output:"
    tail -n 20 "$build/$name.out"
    status=1
  fi
done
for script in "$root"/bench/*.py; do
  echo "== $(basename "$script")"
  if ! timeout 300 python3 "$script" --quick "$build/fretpad" >"$build/$(basename "$script").out" 2>&1; then
    echo "$(basename "$script") FAILED; the end of its output:"
    tail -n 20 "$build/$(basename "$script").out"
    status=1
  fi
done
exit "$status"
