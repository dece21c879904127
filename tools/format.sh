#!/usr/bin/env bash
# Formats every C++ source of src, tests, tools and bench in place with the
# root .clang-format. With --check it changes nothing and fails, naming the
# places, when any file is not formatted (CI runs it so).
#
#   tools/format.sh [--check]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(find src tests tools bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = --check ]; then
    clang-format --dry-run -Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
