#!/usr/bin/env bash
# Engraves the LilyPond score fretpad writes of every shared test file it
# opens (../shared/gp, ../shared/scores, ../shared/webtabs) and counts what
# lilypond says: files exported, files refused by fretpad, lilypond errors
# and warnings. A sample of N files a folder when N is given.
#
#   bash bench/lilypond_scores.sh [FRETPAD] [N]
#
# Exits 1 when lilypond fails on any score or is missing.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
fretpad="$(realpath "${1:-$here/build/fretpad}")"
sample="${2:-0}"
shared="$(realpath "$here/../shared")"
command -v lilypond >/dev/null || { echo "lilypond is not installed" >&2; exit 1; }
[ -x "$fretpad" ] || { echo "no fretpad at $fretpad" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/data/*.prf "$work"/

one() {
  local in="$1" work="$2" fretpad="$3"
  local name
  name="$(echo "$in" | md5sum | cut -c1-12)"
  if ! (cd "$work" && "$fretpad" --export "$in" "$name.ly" >/dev/null 2>&1); then
    echo "refused $in"
    return
  fi
  local log
  log="$(cd "$work" && lilypond --loglevel=WARN -o "$name" "$name.ly" 2>&1)"
  local rc=$?
  local warnings
  warnings="$(grep -c 'warning:' <<<"$log")"
  if [ $rc -ne 0 ]; then
    echo "failed $in"
    grep -m3 'error' <<<"$log" | sed 's/^/  /'
  else
    echo "engraved $in $warnings"
    [ "$warnings" -gt 0 ] && grep -m3 'warning:' <<<"$log" | sed 's/^/  /'
  fi
  rm -f "$work/$name".*
}
export -f one

list="$work/list"
: >"$list"
for folder in gp scores webtabs; do
  [ -d "$shared/$folder" ] || continue
  files=$(find "$shared/$folder" -type f ! -name README.md ! -name LICENSE | sort)
  if [ "$sample" -gt 0 ]; then files=$(echo "$files" | awk -v n="$sample" 'NR % 7 == 1' | head -n "$sample"); fi
  echo "$files" >>"$list"
done
start=$(date +%s)
xargs -a "$list" -d '\n' -P 4 -I{} bash -c 'one "$@"' _ {} "$work" "$fretpad" >"$work/out"
cat "$work/out" | grep -v '^engraved .* 0$' || true
echo "files:    $(wc -l <"$list")"
echo "refused:  $(grep -c '^refused' "$work/out")"
echo "engraved: $(grep -c '^engraved' "$work/out")"
echo "failed:   $(grep -c '^failed' "$work/out")"
echo "warnings: $(awk '/^engraved/ {s += $NF} END {print s + 0}' "$work/out")"
echo "seconds:  $(( $(date +%s) - start ))"
! grep -q '^failed' "$work/out"
