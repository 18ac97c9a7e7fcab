#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/fuzz.sh [SECONDS]: builds the fuzz targets and runs the three of
# them side by side for SECONDS each (default 3600), from their seeds.
# New inputs collect in build/fuzz/fuzz/<target>/corpus, a crashing input
# in build/fuzz/fuzz/<target>/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
IIR1_FUZZ_SECONDS=${1:-3600} ctest --preset fuzz -j 3
