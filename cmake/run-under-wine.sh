#!/bin/sh
# Runs a Windows program under Wine in a fresh prefix that is removed
# afterwards. A machine without Wine fails the test rather than skip it.
if ! command -v wine >/dev/null 2>&1; then
    echo "wine is not installed: the Windows tests cannot run" >&2
    exit 2
fi
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/iir1-wine.XXXXXX") || exit 2
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
wine "$@"
rc=$?
wineserver -k >/dev/null 2>&1
rm -rf "$WINEPREFIX"
exit $rc
