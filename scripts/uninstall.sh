#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes what scripts/install.sh (and so scripts/setup.sh) installed, as
# the manifest it wrote lists it: the bundles, the factory presets,
# iir1-render and its manual page, and the folders the install made once
# they are empty. Nothing else: other files in those folders stay, and so
# does a listed file changed since the install.
#
#   scripts/uninstall.sh                      <- ~/.vst3, ~/.local, ...
#   scripts/uninstall.sh --system             <- /usr/local
#   scripts/uninstall.sh --system --prefix P  <- P
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '3,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

. scripts/install-options.sh
install_options 0 "$@"
[ "$system" -eq 1 ] || [ -n "${HOME:-}" ] || { echo "HOME is not set" >&2; exit 1; }
. scripts/install-manifest.sh
manifest="$(manifest_file "$system" "$prefix")"

if [ ! -f "$manifest" ]; then
  echo "Nothing to remove: no install manifest at $manifest"
  exit 0
fi

# Removed as the install was made: through sudo when this user may not
# write the manifest's folder.
run=()
if [ "$(id -u)" -ne 0 ] && [ ! -w "$(dirname "$manifest")" ]; then
  command -v sudo >/dev/null 2>&1 || { echo "cannot remove $manifest: run as root, or install sudo" >&2; exit 1; }
  run=(sudo)
fi

echo "Removed:"
while read -r kind hash path; do
  [ "$kind" = file ] || continue
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    continue
  elif [ "$(sha256sum <"$path" | cut -d' ' -f1)" = "$hash" ]; then
    "${run[@]}" rm -f "$path"
    echo "  $path"
  else
    echo "  (kept, changed since the install: $path)"
  fi
done <"$manifest"
# The folders the install made, the deepest first, each only when empty.
mapfile -t folders < <(sed -n 's/^dir - //p' "$manifest" |
                       awk '{ print gsub("/", "/") "\t" $0 }' | sort -rn -k1,1 | cut -f2- | awk '!seen[$0]++')
"${run[@]}" rm -f "$manifest"
for path in "${folders[@]}"; do
  if [ -d "$path" ] && "${run[@]}" rmdir "$path" 2>/dev/null; then
    echo "  $path/"
  fi
done
