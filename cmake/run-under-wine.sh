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
# Wine takes only an absolute prefix, and the ready stamp below names it.
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
WINEPREFIX=$prefix
WINEDEBUG=-all
# No Mono or Gecko (nothing here needs them), and no desktop integration:
# winemenubuilder would write menu and file-type folders into the user's
# home (~/.config/menus, ~/.local/share/applications and the like).
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's home, where the prefix links the Windows user's Desktop and
# Documents: beside the prefix, in the build folder, never the user's.
HOME=$prefix.home
XDG_CONFIG_HOME=$HOME/.config
XDG_DATA_HOME=$HOME/.local/share
XDG_CACHE_HOME=$HOME/.cache
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME" || exit 2
# Without address randomization: with it, Wine now and then fails to map
# its shared user data at the fixed address Windows programs expect
# ("failed to map the shared user data: c0000018") and the program never
# starts, about once in a thousand starts here.
norandom="setarch $(uname -m) -R"
# A ready prefix says which home its links point into: one made before
# (pointing into the user's home) is made anew.
stamp="home $HOME"
ready() { [ "$(cat "$prefix/.ready" 2>/dev/null)" = "$stamp" ]; }
if ! ready; then
    (
        flock 9 || exit 2
        if ! ready; then
            rm -rf "$prefix"
            $norandom wineboot --init >/dev/null 2>&1 && wineserver --wait && echo "$stamp" >"$prefix/.ready"
        fi
    ) 9>"$prefix.lock" || exit 2
    ready || { echo "could not make the Wine prefix $prefix" >&2; exit 2; }
fi
# Debian's wineserver ends the moment the last program of its prefix ends
# (its wrapper passes -p0), and a program that starts in that moment fails
# before any of its code runs, with "wine client error:0: recvmsg:
# Connection reset by peer" (about once in a thousand starts with tests
# side by side). Such a start is made again; the program's standard error
# is held until it ends so that the failure can be told from its own.
errors=$(mktemp "${TMPDIR:-/tmp}/run-under-wine.XXXXXX") || exit 2
attempt=1
while :; do
    $norandom wine "$@" 2>"$errors"
    status=$?
    [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] && grep -q '^wine client error:' "$errors" || break
    attempt=$((attempt + 1))
done
cat "$errors" >&2
rm -f "$errors"
exit "$status"
