#!/usr/bin/env bash
# Installs the Debian packages that building (and, for "test", testing)
# fretpad needs, when they are missing. Running it again changes nothing;
# the package lists are updated only when something is to be installed.
#
#   tools/setup.sh build   what tools/run.sh needs
#   tools/setup.sh test    everything the whole test suite uses (default)
#
# FRETPAD_SETUP_DRY_RUN=1 prints the commands instead of running them;
# FRETPAD_SETUP_PACKAGES="a b" checks those packages instead of the lists.
set -euo pipefail

# One package a word. A feature that needs more adds it here.
# Playback needs FluidSynth and a General MIDI soundfont in the editor too.
build_packages=(cmake make g++ pkg-config libfluidsynth-dev timgm6mb-soundfont libzip-dev libxml2-dev)
test_packages=(
  clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libvterm-dev libpng-dev tmux
  fluidsynth python3-mido timidity musescore3
  libxml2-utils nodejs npm clang-format
  lilypond poppler-utils fonts-wqy-microhei
)
# fonts-wqy-microhei: a font with the CJK characters, which LilyPond's
# fonts lack (a title in Japanese engraves without a warning).
# Installed without the packages they only recommend: LilyPond's are a TeX
# system of some 300 MB that engraving a score does not use.
lean_packages=(lilypond)

what="${1:-test}"
case "$what" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: tools/setup.sh [build|test]" >&2
    exit 2
    ;;
esac
if [ -n "${FRETPAD_SETUP_PACKAGES:-}" ]; then
  read -r -a packages <<<"$FRETPAD_SETUP_PACKAGES"
fi
dry_run="${FRETPAD_SETUP_DRY_RUN:-0}"

# Installed as a Debian package, or (npm beside a nodejs that brings its
# own, a cmake of the user's) a program of that name on the PATH.
present() {
  dpkg -s "$1" 2>/dev/null | grep -qx 'Status: install ok installed' || command -v "$1" >/dev/null 2>&1
}

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    present "$p" || echo "$p"
  done
}

mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "fretpad setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "fretpad setup: run as root (or install sudo), or install them yourself:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

echo "fretpad setup: installing ${missing[*]}" >&2
run() {
  if [ "$dry_run" = 1 ]; then
    echo "would run: $*"
  else
    "$@"
  fi
}
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
plain=() lean=()
for p in "${missing[@]}"; do
  if [[ " ${lean_packages[*]} " == *" $p "* ]]; then lean+=("$p"); else plain+=("$p"); fi
done
ok=1
run "${apt[@]}" update -qq || ok=0
if [ $ok = 1 ] && [ ${#plain[@]} -gt 0 ]; then
  run "${apt[@]}" install -y -qq "${plain[@]}" || ok=0
fi
if [ $ok = 1 ] && [ ${#lean[@]} -gt 0 ]; then
  run "${apt[@]}" install -y -qq --no-install-recommends "${lean[@]}" || ok=0
fi
if [ $ok = 0 ]; then
  echo "fretpad setup: apt-get could not install ${missing[*]}" >&2
  exit 1
fi
[ "$dry_run" = 1 ] && exit 0

mapfile -t still < <(missing_packages)
if [ ${#still[@]} -gt 0 ]; then
  echo "fretpad setup: still missing after the install: ${still[*]}" >&2
  exit 1
fi
