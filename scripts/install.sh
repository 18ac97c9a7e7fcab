#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds both editions with the release preset and installs, where Linux
# hosts and shells look: the two bundles, their factory presets, and
# iir1-render with its manual page; then renders the demo with the
# installed tool and fx edition into demo/ (four WAV files and two plots).
#
#   scripts/install.sh                      -> ~/.vst3, ~/.vst3/presets, ~/.local/bin, ~/.local/share/man
#   scripts/install.sh --system             -> /usr/local/lib/vst3, /usr/local/share/vst3/presets, /usr/local/bin, ...
#   scripts/install.sh --system --prefix P  -> P/lib/vst3, P/share/vst3/presets, P/bin, P/share/man
#   --no-demo: no demo and no iir1-render (needs neither libsndfile nor gnuplot)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '3,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

. scripts/install-options.sh
install_options 1 "$@"

if [ "$system" -eq 1 ]; then
  plugin_prefix="$prefix"
  destination=lib/vst3
  target="$prefix/lib/vst3"
  preset_destination=share/vst3/presets
  presets="$prefix/share/vst3/presets"
  tool_prefix="$prefix"
else
  [ -n "${HOME:-}" ] || { echo "HOME is not set" >&2; exit 1; }
  plugin_prefix="$HOME"
  destination="$HOME/.vst3"
  target="$HOME/.vst3"
  preset_destination="$HOME/.vst3/presets"
  presets="$HOME/.vst3/presets"
  tool_prefix="$HOME/.local"
fi
. scripts/install-manifest.sh
manifest="$(manifest_file "$system" "$prefix")"

# A system folder this user may not write is installed into through sudo;
# the build itself stays the user's. Decided before building, so that a
# user who cannot install learns it at once.
writable_ancestor() {
  local dir="$1"
  while [ ! -e "$dir" ]; do dir="$(dirname "$dir")"; done
  [ -w "$dir" ]
}
installer=()
if [ "$(id -u)" -ne 0 ] && { ! writable_ancestor "$target" || ! writable_ancestor "$presets" ||
                             ! writable_ancestor "$(dirname "$manifest")" ||
                             { [ "$demo" -eq 1 ] && ! writable_ancestor "$tool_prefix/bin"; }; }; then
  command -v sudo >/dev/null 2>&1 || { echo "cannot write $target: run as root, or install sudo" >&2; exit 1; }
  installer=(sudo)
fi

# A build folder of its own: only the modules, the presets (and the
# renderer for the demo), so a machine without the test libraries can
# install, and the test builds keep their settings. The modules as
# shipped: stripped, their debug information kept in $build/symbols.
build="${IIR1_INSTALL_BUILD_DIR:-build/install}"
renderer=ON
[ "$demo" -eq 1 ] || renderer=OFF
# Warnings do not stop an install (they are errors in the test builds).
cmake --preset release -B "$build" -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF \
  -DIIR1_BUILD_RENDERER="$renderer" -DIIR1_VST3_INSTALL_DIR="$destination" \
  -DIIR1_VST3_PRESET_INSTALL_DIR="$preset_destination" -DIIR1_SHIP_MODULES=ON >/dev/null
cmake --build "$build"
# Each component into its prefix: into DESTDIR when one is given (the
# staging below), else where it belongs, through sudo when needed.
install_components() {
  local run=("${installer[@]}")
  [ -z "${DESTDIR:-}" ] || run=()
  "${run[@]}" cmake --install "$build" --prefix "$plugin_prefix" --component plugins >/dev/null
  if [ "$demo" -eq 1 ]; then
    "${run[@]}" cmake --install "$build" --prefix "$tool_prefix" --component renderer >/dev/null
  fi
}

# The manifest that scripts/uninstall.sh reads: the install is staged
# first, so that it lists exactly the files put there and the folders made
# for them (found missing before the real install), with its own folders.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch/stage" install_components
{
  staged_entries "$scratch/stage"
  missing_folders "$manifest" | sed 's/^/dir - /'
} >"$scratch/entries"
install_components
merged_entries "$scratch/entries" "$manifest" >"$scratch/manifest"
"${installer[@]}" install -D -m 0644 "$scratch/manifest" "$manifest"

echo "Installed:"
# The editions, as the configure read them from editions/editions.json.
while read -r edition; do
  so="$target/kx_example_${edition}_iir1.vst3/Contents/$(uname -m)-linux/kx_example_${edition}_iir1.so"
  if [ ! -f "$so" ]; then
    echo "missing after install: $so" >&2
    exit 1
  fi
  echo "  $target/kx_example_${edition}_iir1.vst3"
done <"$build/generated/editions.txt"
echo "Presets (the folders hosts read):"
for folder in "$presets"/*/*/; do
  [ -d "$folder" ] || { echo "missing after install: the presets in $presets" >&2; exit 1; }
  echo "  ${folder%/}"
done
echo "Install manifest (scripts/setup.sh --uninstall removes what it lists):"
echo "  $manifest"
tool="$tool_prefix/bin/iir1-render"
if [ "$demo" -eq 1 ]; then
  [ -x "$tool" ] || { echo "missing after install: $tool" >&2; exit 1; }
  echo "iir1-render:"
  echo "  $tool (manual: $tool_prefix/share/man/man1/iir1-render.1)"
  case ":$PATH:" in
    *":$tool_prefix/bin:"*) ;;
    # man finds a page by PATH too: P/bin on it makes P/share/man searched.
    *) echo "  $tool_prefix/bin is not on your PATH, so neither the tool nor 'man iir1-render' finds it by name:"
       echo "    add  export PATH=\"$tool_prefix/bin:\$PATH\"  to ~/.profile (then log in again), or run the tool"
       echo "    by its path and read the manual with  man -l $tool_prefix/share/man/man1/iir1-render.1" ;;
  esac

  # The demo, through the tool and the bundle just installed.
  echo "Demo:"
  "$tool" --plugin "$target/kx_example_fx_iir1.vst3" --demo demo
  echo "Listen to demo/*.wav; the responses are in demo/responses.png, a change restarting the filter in demo/sweep-restart.png."
else
  echo "iir1-render: not built (--no-demo)"
fi
