#!/usr/bin/env bash
# Builds and runs every test: the shipped configuration (with valgrind's
# memcheck), Clang, the sanitizers, a bounded fuzzing run, the AArch64
# Linux modules (GCC and Clang) under qemu, the Windows modules under Wine
# and the macOS universal bundles through the test host's Mach-O loader
# (the x86-64 slices natively, the arm64 slices under qemu); then the
# release archives. The aarch64 build's older-system test compares with
# the release build's modules, so release comes first.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(release clang asan tsan fuzz aarch64 aarch64-clang)
[ -f cmake/toolchain-mingw-w64.cmake ] && presets+=(mingw)
presets+=(macos-cross macos-cross-arm64)

for preset in "${presets[@]}"; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done

# The release archives, written from the shipped builds, unpacked and checked.
echo "=== release archives ==="
rm -rf build/release-archives
scripts/release.sh build/release-archives
version="$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
python3 tests/packaging/check_release.py "$version" build/release-archives/*
