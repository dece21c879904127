#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/*.cpp) with clang into build-fuzz and
# runs each for a bounded time. Fails when a target crashes or the build
# fails.
#
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 20)
#
# Corpora are kept in build-fuzz/corpus/NAME between runs; a crashing input
# is left in build-fuzz/artifacts/.
set -euo pipefail

seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFRETPAD_FUZZ=ON -DFRETPAD_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

status=0
for src in "$root"/tests/fuzz/*.cpp; do
    name="$(basename "$src" .cpp)"
    bin="$build/fuzz_$name"
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts"
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz_$name: ${seconds}s"
    # Inputs up to 16 KiB: a whole song file is 7,777 bytes.
    if "$bin" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$corpus" \
        >"$build/fuzz_$name.log" 2>&1; then
        grep -E "^stat::number_of_executed_units" "$build/fuzz_$name.log" || true
    else
        echo "fuzz_$name FAILED; its log:"
        tail -n 60 "$build/fuzz_$name.log"
        status=1
    fi
done
exit "$status"
