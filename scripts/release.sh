#!/usr/bin/env bash
# Builds the shipped modules for every system built here and writes one
# archive per system into OUTDIR (default dist/), each with both
# editions' bundles (moduleinfo.json included) and the README:
#
#   velmorin_iir1-VERSION-linux-x86_64-aarch64.tar.gz
#                                                bundles for ~/.vst3 or /usr/lib/vst3, each
#                                                with an x86-64 and an AArch64 module
#   velmorin_iir1-VERSION-windows-x86_64.zip     bundles for %COMMONPROGRAMFILES%\VST3
#   velmorin_iir1-VERSION-macos-universal.zip    bundles for /Library/Audio/Plug-Ins/VST3 (x86_64 and arm64)
#
#   scripts/release.sh [OUTDIR]
# Needs what the presets need: g++, the AArch64 cross GCC and qemu (the
# AArch64 moduleinfo.json is read under the emulator), the MinGW-w64
# compiler and Wine (likewise for the DLL), clang and lld.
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

# stage SYSTEM PROCESSORS BUNDLES_DIR: the archive folder, bundles at its top.
stage() {
  local dir="$work/stage/velmorin_iir1-$version-$1-$2"
  shift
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

# The Linux bundles: the x86-64 build's, then the AArch64 build's module
# folder installed into the same bundles. Both builds write the same
# moduleinfo.json (one per bundle); a difference stops the release.
build linux release
build linux-aarch64 aarch64
for edition in fx fxpp; do
  info=bundles/kx_example_${edition}_iir1.vst3/Contents/Resources/moduleinfo.json
  cmp "$work/linux/$info" "$work/linux-aarch64/$info" ||
    { echo "the x86-64 and AArch64 builds write different $info" >&2; exit 1; }
done
install_into "$work/linux" "$work/install/linux"
cmake --install "$work/linux-aarch64" --prefix "$work/install/linux" --component plugins >/dev/null
dir=$(stage linux x86_64-aarch64 "$work/install/linux/lib/vst3")
(cd "$(dirname "$dir")" && tar -czf "$out/$(basename "$dir").tar.gz" --owner=0 --group=0 "$(basename "$dir")")

build windows mingw
install_into "$work/windows" "$work/install/windows"
dir=$(stage windows x86_64 "$work/install/windows/vst3")
(cd "$(dirname "$dir")" && cmake -E tar cf "$out/$(basename "$dir").zip" --format=zip "$(basename "$dir")")

# The macOS modules: the universal bundles the macos-cross build joins
# from its two cross builds, installed as they are (nothing may change the
# arm64 slice after its link: that would break its signature).
build macos macos-cross
install_into "$work/macos" "$work/install/macos"
dir=$(stage macos universal "$work/install/macos/Library/Audio/Plug-Ins/VST3")
(cd "$(dirname "$dir")" && cmake -E tar cf "$out/$(basename "$dir").zip" --format=zip "$(basename "$dir")")

echo "Archives:"
for f in "$out"/velmorin_iir1-"$version"-*; do echo "  $f"; done
