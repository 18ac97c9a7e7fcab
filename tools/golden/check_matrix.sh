#!/bin/sh
# Builds the golden-output program from the engine sources with GCC and
# Clang, at -O0 and -O3, with and without -march=native, and requires every
# build to print exactly the committed reference output. A missing
# compiler is a failure: the guard must not pass by doing nothing.
#
#   check_matrix.sh <source dir> <work dir>
set -u
src=$1
work=$2
expected=$src/tools/golden/expected.txt
mkdir -p "$work" || exit 1

status=0
for cxx in g++ clang++; do
  if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "FAIL: compiler $cxx not found"
    status=1
    continue
  fi
  for opt in -O0 -O3; do
    for arch in "" -march=native; do
      name=$cxx$opt$arch
      exe=$work/golden$name
      # Always scalar SSE arithmetic and no contraction into FMA.
      if ! "$cxx" -std=c++20 $opt $arch -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse \
          -Wall -Wextra -Werror -I"$src/engine" \
          "$src/tools/golden/golden.cpp" "$src/engine/plugin.cpp" \
          -o "$exe"; then
        echo "FAIL: $name does not build"
        status=1
        continue
      fi
      if ! "$exe" >"$work/out$name.txt"; then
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
