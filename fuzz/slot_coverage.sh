#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fuzz/slot_coverage.sh [BUILD] [CORPUS...]: replays each fuzz target's
# inputs (its committed seeds, or the given corpus folders, one per target
# in the order state text process) once, with libFuzzer's coverage print,
# and lists the plug-in's functions (vst3/, engine/, params/) that no
# target reached. BUILD is the fuzz preset's build folder (build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
shift || true
targets=(state text process)
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  corpus=${1:-fuzz/corpus/$t}
  [ $# -gt 0 ] && shift
  "$build/fuzz/${t}_fuzzer" -runs=0 -print_coverage=1 "$corpus" >"$out/$t.txt" 2>&1
  # "COVERED_FUNC: hits: N edges: A/B NAME FILE:LINE", one per function.
  sed -n 's/^COVERED_FUNC: hits: [0-9]* edges: [0-9/]* \(.*\) [^ ]*:[0-9]*$/\1/p' "$out/$t.txt" |
    sort -u >"$out/$t.covered"
  echo "$t: $(wc -l <"$out/$t.covered") functions reached"
done
sed -n 's/^UNCOVERED_FUNC: hits: 0 edges: [0-9/]* \(.*\) \([^ ]*\):[0-9]*$/\1 \2/p' "$out"/*.txt |
  grep -E ' [^ ]*/(vst3|engine|params)/' | sed 's/ [^ ]*$//' | sort -u >"$out/uncovered"
sort -u "$out"/*.covered >"$out/covered"
echo "reached by no target:"
comm -23 "$out/uncovered" "$out/covered" | sed 's/^/  /'
