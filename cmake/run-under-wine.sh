#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine: run-under-wine.sh PREFIX PROGRAM ARGS...
# All programs of a build share the Wine prefix PREFIX, made once (under a
# lock, as tests run in parallel), because making one takes seconds and
# starting a program in a ready one a fraction of that. A machine without
# Wine fails the test rather than skip it.
if ! command -v wine >/dev/null 2>&1; then
    echo "wine is not installed: the Windows tests cannot run" >&2
    exit 2
fi
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# Without address randomization: with it, Wine now and then fails to map
# its shared user data at the fixed address Windows programs expect
# ("failed to map the shared user data: c0000018") and the program never
# starts, about once in a thousand starts here.
norandom="setarch $(uname -m) -R"
if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")" || exit 2
    (
        flock 9 || exit 2
        if [ ! -e "$prefix/.ready" ]; then
            rm -rf "$prefix"
            $norandom wineboot --init >/dev/null 2>&1 && wineserver --wait && touch "$prefix/.ready"
        fi
    ) 9>"$prefix.lock" || exit 2
    [ -e "$prefix/.ready" ] || { echo "could not make the Wine prefix $prefix" >&2; exit 2; }
fi
exec $norandom wine "$@"
