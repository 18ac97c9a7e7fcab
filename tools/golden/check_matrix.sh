#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the golden-output program from the engine sources with GCC and
# Clang for one processor, at -O0 and -O3, for the processor's baseline and
# for a newer core (-march=native on x86-64, a Neoverse N1 on AArch64), and
# requires every build to print exactly the committed reference output: the
# x86-64 bytes, on AArch64 too. A missing compiler is a failure: the guard
# must not pass by doing nothing.
#
#   check_matrix.sh <source dir> <work dir> <x86_64|aarch64> <processor options> [<emulator>...]
#
# The processor options are the build's own (cmake/arch_flags.cmake); an
# AArch64 program runs under the emulator given.
set -u
src=$1
work=$2
processor=$3
processor_options=$4
shift 4
expected=$src/tools/golden/expected.txt
mkdir -p "$work" || exit 1

case $processor in
  x86_64)
    compilers="g++ clang++"
    newer_core=-march=native ;;
  aarch64)
    compilers="aarch64-linux-gnu-g++ clang++"
    clang_target=--target=aarch64-linux-gnu
    newer_core=-mcpu=neoverse-n1 ;;
  *)
    echo "FAIL: unknown processor $processor"
    exit 1 ;;
esac

status=0
for cxx in $compilers; do
  if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "FAIL: compiler $cxx not found"
    status=1
    continue
  fi
  target=
  [ "$cxx" = clang++ ] && target=${clang_target:-}
  for opt in -O0 -O3; do
    for core in "" $newer_core; do
      name=$cxx$opt$core
      exe=$work/golden$name
      # No contraction into fused multiply-adds, no fast-math.
      if ! "$cxx" $target -std=c++20 $opt $core -ffp-contract=off -fno-fast-math $processor_options \
          -Wall -Wextra -Werror -I"$src/engine" -I"$src/arch" -I"$src/parameter_list" -I"$src/parameter_schema" \
          "$src/tools/golden/golden.cpp" "$src/engine/plugin.cpp" \
          -o "$exe"; then
        echo "FAIL: $name does not build"
        status=1
        continue
      fi
      if ! "$@" "$exe" >"$work/out$name.txt"; then
        echo "FAIL: $name did not run to the end"
        status=1
      elif ! cmp -s "$expected" "$work/out$name.txt"; then
        echo "FAIL: $name prints other bits than tools/golden/expected.txt:"
        diff "$expected" "$work/out$name.txt" | head -n 6
        status=1
      else
        echo "ok: $name"
      fi
    done
  done
done
exit $status
