#!/bin/sh
# SPDX-License-Identifier: MIT
# split_debug.sh SYSTEM MODULE SYMBOLS_DIR TOOLS...: moves the debug
# information of a freshly linked module into SYMBOLS_DIR and strips it.
#   linux  TOOLS = objcopy readelf: SYMBOLS_DIR/.build-id/xx/rest.debug,
#          the name debuggers look up by the module's build id; the module
#          keeps a debug link to it as well
#   windows TOOLS = objcopy: SYMBOLS_DIR/NAME.debug (the DWARF), the DLL
#          keeps a debug link to it
#   macos  TOOLS = dsymutil strip: SYMBOLS_DIR/NAME.dSYM, matched to the
#          module by its UUID. llvm-strip writes an arm64 file's ad-hoc
#          signature anew, so the linker's signature stays valid (the
#          release check hashes every page); stripping at the link instead
#          would leave dsymutil no debug map to read.
set -eu
system=$1 module=$2 symbols=$3
shift 3
name=$(basename "$module")
mkdir -p "$symbols"
case "$system" in
linux)
  objcopy=$1 readelf=$2
  id=$("$readelf" -n "$module" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
  [ -n "$id" ] || { echo "$module has no build id" >&2; exit 1; }
  dir="$symbols/.build-id/$(echo "$id" | cut -c1-2)"
  debug="$dir/$(echo "$id" | cut -c3-).debug"
  # The file of this module's last link goes: only the shipped one stays.
  if [ -f "$symbols/$name.last-id" ]; then
    old=$(cat "$symbols/$name.last-id")
    rm -f "$symbols/.build-id/$(echo "$old" | cut -c1-2)/$(echo "$old" | cut -c3-).debug"
    rmdir "$symbols/.build-id/$(echo "$old" | cut -c1-2)" 2>/dev/null || true
  fi
  mkdir -p "$dir"
  "$objcopy" --only-keep-debug --compress-debug-sections "$module" "$debug"
  "$objcopy" --strip-unneeded --remove-section=.comment --add-gnu-debuglink="$debug" "$module"
  echo "$id" >"$symbols/$name.last-id"
  ;;
windows)
  objcopy=$1
  debug="$symbols/$name.debug"
  # objcopy writes a new PE time stamp, SOURCE_DATE_EPOCH's if set: none
  # at all, as the link wrote (--no-insert-timestamp).
  SOURCE_DATE_EPOCH=0 "$objcopy" --only-keep-debug "$module" "$debug"
  SOURCE_DATE_EPOCH=0 "$objcopy" --strip-all --add-gnu-debuglink="$debug" "$module"
  ;;
macos)
  dsymutil=$1 strip=$2
  rm -rf "$symbols/$name.dSYM"
  "$dsymutil" "$module" -o "$symbols/$name.dSYM"
  "$strip" -S -x "$module"
  ;;
*)
  echo "split_debug.sh: unknown system $system" >&2
  exit 2
  ;;
esac
