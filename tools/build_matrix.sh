#!/usr/bin/env bash
# Builds everything (program, tests, benchmarks) with g++ and clang++ in
# the given build types, warnings as errors, each in build-matrix/<cc>-<type>.
#
#   tools/build_matrix.sh [TYPE...]   (default: Debug Release MinSizeRel RelWithDebInfo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FRETPAD_JOBS:-$(nproc 2>/dev/null || echo 2)}
types=("$@")
[ ${#types[@]} -gt 0 ] || types=(Debug Release MinSizeRel RelWithDebInfo)
status=0
for cxx in g++ clang++; do
  for type in "${types[@]}"; do
    build="$root/build-matrix/$cxx-$type"
    log="$build.log"
    mkdir -p "$root/build-matrix"
    if cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type" \
        -DFRETPAD_WERROR=ON >"$log" 2>&1 && cmake --build "$build" -j"$jobs" >>"$log" 2>&1; then
      echo "$cxx $type: ok"
    else
      echo "$cxx $type: FAILED; the end of its log:"
      tail -n 40 "$log"
      status=1
    fi
  done
done
exit "$status"
