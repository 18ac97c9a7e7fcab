#!/usr/bin/env bash
# Builds both editions with the release preset, installs the two bundles
# where Linux hosts look for VST3 plug-ins, then renders the demo with the
# installed fx edition into demo/ (three WAV files and a response plot).
#
#   scripts/install.sh                      -> ~/.vst3
#   scripts/install.sh --system             -> /usr/local/lib/vst3
#   scripts/install.sh --system --prefix P  -> P/lib/vst3
#   --no-demo: install only (needs neither libsndfile nor gnuplot)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

system=0
prefix=/usr/local
prefix_given=0
demo=1
while [ $# -gt 0 ]; do
  case "$1" in
    --system) system=1 ;;
    --no-demo) demo=0 ;;
    --prefix)
      [ $# -ge 2 ] || usage
      prefix="$2"
      prefix_given=1
      shift ;;
    --prefix=*) prefix="${1#--prefix=}"; prefix_given=1 ;;
    -h|--help) usage ;;
    *) echo "unknown option: $1" >&2; usage ;;
  esac
  shift
done

# A prefix applies to the system-wide install only; refuse it rather than
# install somewhere the caller did not ask for.
if [ "$prefix_given" -eq 1 ] && [ "$system" -eq 0 ]; then
  echo "--prefix needs --system" >&2
  usage
fi

if [ "$system" -eq 1 ]; then
  install_prefix="$prefix"
  destination=lib/vst3
  target="$prefix/lib/vst3"
else
  [ -n "${HOME:-}" ] || { echo "HOME is not set" >&2; exit 1; }
  install_prefix="$HOME"
  destination="$HOME/.vst3"
  target="$HOME/.vst3"
fi

# A system folder this user may not write is installed into through sudo;
# the build itself stays the user's. Decided before building, so that a
# user who cannot install learns it at once.
writable_ancestor() {
  local dir="$1"
  while [ ! -e "$dir" ]; do dir="$(dirname "$dir")"; done
  [ -w "$dir" ]
}
installer=()
if [ "$(id -u)" -ne 0 ] && ! writable_ancestor "$target"; then
  command -v sudo >/dev/null 2>&1 || { echo "cannot write $target: run as root, or install sudo" >&2; exit 1; }
  installer=(sudo)
fi

# A build folder of its own: only the modules (and the renderer for the
# demo), so a machine without the test libraries can install, and the
# test builds keep their settings.
build="${IIR1_INSTALL_BUILD_DIR:-build/install}"
renderer=ON
[ "$demo" -eq 1 ] || renderer=OFF
# Warnings do not stop an install (they are errors in the test builds).
cmake --preset release -B "$build" -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF \
  -DIIR1_BUILD_RENDERER="$renderer" -DIIR1_VST3_INSTALL_DIR="$destination" >/dev/null
cmake --build "$build"
"${installer[@]}" cmake --install "$build" --prefix "$install_prefix" --component plugins >/dev/null

echo "Installed:"
for edition in fx fxpp; do
  so="$target/kx_example_${edition}_iir1.vst3/Contents/x86_64-linux/kx_example_${edition}_iir1.so"
  if [ ! -f "$so" ]; then
    echo "missing after install: $so" >&2
    exit 1
  fi
  echo "  $target/kx_example_${edition}_iir1.vst3"
done

# The demo, through the bundle just installed.
if [ "$demo" -eq 1 ]; then
  echo "Demo:"
  "$build/renderer/iir1-render" --plugin "$target/kx_example_fx_iir1.vst3" --demo demo
  echo "Listen to demo/*.wav; the responses are in demo/responses.png."
fi
