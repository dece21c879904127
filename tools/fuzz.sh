#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/*.cpp) with clang into build-fuzz and
# runs each for a bounded time, with its dictionary (tests/fuzz/NAME.dict),
# the seeds of tools/fuzz_seeds.py and an input length that reaches the
# reader's limits. Fails when a target crashes or the build fails.
#
#   tools/fuzz.sh [SECONDS_PER_TARGET] [NAME...]   (default 20 s, all targets)
#
# FUZZ_PARALLEL=N runs N targets at once (default 1). Corpora are kept in
# build-fuzz/corpus/NAME between runs; a crashing input is left in
# build-fuzz/artifacts/.
set -euo pipefail

seconds="${1:-20}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 8 ] && jobs=8
parallel="${FUZZ_PARALLEL:-1}"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFRETPAD_FUZZ=ON -DFRETPAD_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -rf "$build/seeds"
/usr/bin/python3 "$root/tools/fuzz_seeds.py" "$build/seeds"

# The targets' scratch folders go in one folder of this run, removed at the
# end whatever the targets did (a crash or a timeout ends one before it can
# clean up after itself).
scratch_base=/dev/shm
[ -d "$scratch_base" ] || scratch_base="${TMPDIR:-/tmp}"
FRETPAD_FUZZ_SCRATCH="$(mktemp -d "$scratch_base/fretpad-fuzz-run.XXXXXX")"
export FRETPAD_FUZZ_SCRATCH
trap 'rm -rf "$FRETPAD_FUZZ_SCRATCH"' EXIT

# The longest input of each target: past its reader's limits.
max_len() {
    case "$1" in
    ascii | songview) echo 262144 ;; # more than 32,768 string lines
    pcx) echo 163840 ;;              # a whole 320x200 picture is 128,897 bytes
    numeric) echo 65536 ;;           # a full table is about 10 KiB
    songfile) echo 20000 ;;          # a whole song is 7,777 bytes
    fret) echo 65536 ;;              # some hundreds of columns, and each line's limits
    term_input) echo 16384 ;;        # many sequences, each past its 64-byte bound
    prefs) echo 8192 ;;              # past the 4 KiB a preference file may be
    guitarpro) echo 131072 ;;        # 20,000 measures, whose starts pass an int, take 100 KiB
    gp7 | gpx) echo 65536 ;;         # the test files are 5 to 30 KiB
    gpif) echo 262144 ;;             # their documents are 10 to 190 KiB
    musicxml_read) echo 262144 ;;    # the largest test score is 242 KiB
    midi_read) echo 65536 ;;         # thousands of events
    *) echo 16384 ;;
    esac
}

run_one() {
    local name="$1"
    local bin="$build/fuzz_$name" corpus="$build/corpus/$name" artifacts="$build/artifacts"
    local log="$build/fuzz_$name.log" args=()
    mkdir -p "$corpus" "$artifacts"
    [ -f "$root/tests/fuzz/$name.dict" ] && args+=(-dict="$root/tests/fuzz/$name.dict")
    local seeds=()
    [ -d "$build/seeds/$name" ] && seeds+=("$build/seeds/$name")
    if "$bin" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        local execs cov
        execs="$(grep -E "^stat::number_of_executed_units" "$log" | awk '{print $2}')"
        cov="$(grep -E "^#[0-9]+" "$log" | tail -n 1 | grep -oE "cov: [0-9]+ ft: [0-9]+" || true)"
        echo "fuzz_$name: ${seconds}s, $execs executions, $cov"
    else
        echo "fuzz_$name FAILED; its log:"
        tail -n 60 "$log"
        return 1
    fi
}

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    for src in "$root"/tests/fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi

status=0
running=0
for name in "${names[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit "$status"
