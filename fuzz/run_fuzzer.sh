#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run_fuzzer.sh FUZZER SEEDS WORKDIR SECONDS: fuzzes for SECONDS (or
# $IIR1_FUZZ_SECONDS) from the committed seeds. New inputs go to
# WORKDIR/corpus, a crashing input to WORKDIR/artifacts, where a failed
# run leaves it; the seeds stay untouched.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
seconds=${IIR1_FUZZ_SECONDS:-$4}
mkdir -p "$work/corpus" "$work/artifacts"
# The plug-in copes with a refused allocation; the fuzzer must let it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
