#!/usr/bin/env bash
# Builds and runs every test: the shipped configuration (with valgrind's
# memcheck), Clang, the sanitizers, a bounded fuzzing run, the Windows
# modules under Wine and the macOS modules through the test host's Mach-O
# loader.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(release clang asan tsan fuzz)
[ -f cmake/toolchain-mingw-w64.cmake ] && presets+=(mingw)
presets+=(macos-cross)

for preset in "${presets[@]}"; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
