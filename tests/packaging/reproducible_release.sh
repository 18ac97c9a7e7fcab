#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# reproducible_release.sh OUTDIR: the committed tree cloned twice, into
# folders of different names and depths, and released from each at a
# different time, in another time zone and with another umask; every
# file written must be byte for byte the same. The first clone's files
# are left in OUTDIR for the checks that follow.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(mkdir -p "$1" && cd "$1" && pwd)"
scratch="$PWD/build/reproducible"
rm -rf "$scratch"
first="$scratch/a/velmorin_iir1"
second="$scratch/second-checkout/somewhere/deeper/iir1"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: the checkout has changes not committed; the releases are built from the commit" >&2
fi
git clone -q --no-hardlinks . "$first"
git clone -q --no-hardlinks . "$second"

start=$(date +%s)
(cd "$first" && scripts/release.sh "$scratch/out-a" >/dev/null)
middle=$(date +%s)
(cd "$second" && umask 077 && TZ=Pacific/Kiritimati scripts/release.sh "$scratch/out-b" >/dev/null)
end=$(date +%s)
echo "release built twice: $((middle - start)) s and $((end - middle)) s"

if ! diff -r "$scratch/out-a" "$scratch/out-b" >/dev/null; then
  echo "FAIL the two releases differ:" >&2
  diff "$scratch/out-a/SHA256SUMS" "$scratch/out-b/SHA256SUMS" >&2 || true
  echo "(both are kept in $scratch; diffoscope shows where)" >&2
  exit 1
fi
echo "the two releases are identical: $(wc -l <"$scratch/out-a/SHA256SUMS") files"
rm -rf "$out" && cp -R "$scratch/out-a" "$out"
