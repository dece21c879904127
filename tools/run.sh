#!/usr/bin/env bash
# Builds fretpad and starts it in the working folder ./work, which holds the
# preference files (copied from data/ on first use, never overwritten).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target fretpad >/dev/null
mkdir -p "$root/work"
for f in search.prf top.prf title; do
  if [ -f "$root/data/$f" ] && [ ! -e "$root/work/$f" ]; then
    cp "$root/data/$f" "$root/work/$f"
  fi
done
cd "$root/work"
exec "$root/build/fretpad"
