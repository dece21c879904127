#!/usr/bin/env bash
# Builds everything and runs the whole test suite. With FRETPAD_SANITIZE=1
# the build and the tests run under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own. It first
# installs what the suite needs (tools/setup.sh); a test dependency that is
# still missing then fails the configuration instead of thinning the suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh" test
# alphaTab, the MusicXML reader the format tests check against, from npm.
node_dir="$root/tests/formats/node"
if [ ! -d "$node_dir/node_modules/@coderline/alphatab" ]; then
  npm ci --prefix "$node_dir" --no-audit --no-fund >/dev/null
fi
if [ "${FRETPAD_SANITIZE:-0}" = 1 ]; then
  build="$root/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DFRETPAD_SANITIZE=ON -DFRETPAD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build="$root/build"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
flags+=(-DFRETPAD_TESTS=ON -DFRETPAD_WERROR=ON -DFRETPAD_REQUIRE_TEST_DEPS=ON)
cmake -S "$root" -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j"${FRETPAD_JOBS:-$(nproc)}"
cd "$build"
ctest --output-on-failure -j"${FRETPAD_JOBS:-$(nproc)}"
