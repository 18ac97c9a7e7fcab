#!/usr/bin/env bash
# Builds both editions with the release preset and installs the two
# bundles where Linux hosts look for VST3 plug-ins.
#
#   scripts/install.sh                      -> ~/.vst3
#   scripts/install.sh --system             -> /usr/local/lib/vst3
#   scripts/install.sh --system --prefix P  -> P/lib/vst3
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,8s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

system=0
prefix=/usr/local
prefix_given=0
while [ $# -gt 0 ]; do
  case "$1" in
    --system) system=1 ;;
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

# A build folder of its own: only the modules, so a machine without the
# test libraries can install, and the test builds keep their settings.
build="${IIR1_INSTALL_BUILD_DIR:-build/install}"
cmake --preset release -B "$build" -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF \
  -DIIR1_VST3_INSTALL_DIR="$destination" >/dev/null
cmake --build "$build"
cmake --install "$build" --prefix "$install_prefix" --component plugins >/dev/null

echo "Installed:"
for edition in fx fxpp; do
  so="$target/kx_example_${edition}_iir1.vst3/Contents/x86_64-linux/kx_example_${edition}_iir1.so"
  if [ ! -f "$so" ]; then
    echo "missing after install: $so" >&2
    exit 1
  fi
  echo "  $target/kx_example_${edition}_iir1.vst3"
done
