#!/usr/bin/env bash
# Builds the shipped modules for every system built here and writes one
# archive per system into OUTDIR (default dist/), each with both
# editions' bundles (moduleinfo.json included) and the README:
#
#   velmorin_iir1-VERSION-linux-x86_64.tar.gz    bundles for ~/.vst3 or /usr/lib/vst3
#   velmorin_iir1-VERSION-windows-x86_64.zip     bundles for %COMMONPROGRAMFILES%\VST3
#   velmorin_iir1-VERSION-macos-x86_64.zip       bundles for /Library/Audio/Plug-Ins/VST3
#
#   scripts/release.sh [OUTDIR]
# Needs what the presets need: g++, the MinGW-w64 compiler and Wine (the
# Windows moduleinfo.json is read from the DLL under Wine), clang and lld.
set -euo pipefail
cd "$(dirname "$0")/.."

out="$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)"
work="build/dist"
version="$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

# build SYSTEM PRESET: the modules alone (no tests, benchmarks or
# renderer), in a build folder of their own.
build() {
  cmake --preset "$2" -B "$work/$1" -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF \
    -DIIR1_BUILD_RENDERER=OFF >/dev/null
  cmake --build "$work/$1"
}

# stage SYSTEM BUNDLES_DIR: the archive folder, bundles at its top.
stage() {
  local dir="$work/stage/velmorin_iir1-$version-$1-x86_64"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -R "$2"/kx_example_fx_iir1.vst3 "$2"/kx_example_fxpp_iir1.vst3 "$dir"/
  cp README.md "$dir"/
  echo "$dir"
}

# Each system's own install rules decide what a bundle holds.
install_into() {
  rm -rf "$2"
  cmake --install "$1" --prefix "$2" --component plugins >/dev/null
}

build linux release
install_into "$work/linux" "$work/install/linux"
dir=$(stage linux "$work/install/linux/lib/vst3")
(cd "$(dirname "$dir")" && tar -czf "$out/$(basename "$dir").tar.gz" --owner=0 --group=0 "$(basename "$dir")")

build windows mingw
install_into "$work/windows" "$work/install/windows"
dir=$(stage windows "$work/install/windows/vst3")
(cd "$(dirname "$dir")" && cmake -E tar cf "$out/$(basename "$dir").zip" --format=zip "$(basename "$dir")")

# The macOS modules: the cross build inside the macos-cross build folder.
build macos macos-cross
install_into "$work/macos/macos" "$work/install/macos"
dir=$(stage macos "$work/install/macos/Library/Audio/Plug-Ins/VST3")
(cd "$(dirname "$dir")" && cmake -E tar cf "$out/$(basename "$dir").zip" --format=zip "$(basename "$dir")")

echo "Archives:"
for f in "$out"/velmorin_iir1-"$version"-*; do echo "  $f"; done
