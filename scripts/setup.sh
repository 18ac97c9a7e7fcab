#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# First set-up on a fresh Debian 12 machine: installs the packages the
# build needs (only those missing), then builds both editions, installs
# their bundles, factory presets, iir1-render and its manual page, and
# renders the demo (scripts/install.sh; the same options).
#
#   scripts/setup.sh                      -> ~/.vst3, ~/.local/bin, ~/.local/share/man
#   scripts/setup.sh --system             -> /usr/local/lib/vst3, /usr/local/bin, ...
#   scripts/setup.sh --system --prefix P  -> P/lib/vst3, P/bin, P/share/man
#   --no-demo: no demo and no iir1-render (needs neither libsndfile nor gnuplot)
#   --uninstall (with --system and --prefix P as given to the install):
#     removes what the install put there (scripts/uninstall.sh)
#
# Works as root (containers, CI images: no sudo needed), as a user who may
# use sudo (only apt-get runs through it), and as any user once every
# package is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

# This script's own usage, from the comment above: on standard output and
# status 0 when asked for, on standard error and status 2 after a mistake.
usage() {
  local status="${1:-2}"
  if [ "$status" -eq 0 ]; then
    sed -n '3,14s/^# \{0,1\}//p' "$0"
  else
    sed -n '3,14s/^# \{0,1\}//p' "$0" >&2
  fi
  exit "$status"
}

# The options are install.sh's; checked here first, so that a mistake is
# told before anything is installed.
demo=1
prefix_given=0
system=0
uninstall=0
args=()
while [ $# -gt 0 ]; do
  [ "$1" = --uninstall ] || args+=("$1")
  case "$1" in
    --system) system=1 ;;
    --no-demo) demo=0 ;;
    --uninstall) uninstall=1 ;;
    --prefix) [ $# -ge 2 ] || { echo "--prefix needs a folder" >&2; usage; }
              prefix_given=1; args+=("$2"); shift ;;
    --prefix=*) prefix_given=1 ;;
    -h|--help) usage 0 ;;
    *) echo "unknown option: $1" >&2; usage ;;
  esac
  shift
done
if [ "$prefix_given" -eq 1 ] && [ "$system" -eq 0 ]; then
  echo "--prefix needs --system" >&2
  usage
fi

# Removing needs no package: straight to what the install's manifest lists.
if [ "$uninstall" -eq 1 ]; then
  [ "$demo" -eq 1 ] || { echo "--no-demo means nothing with --uninstall" >&2; usage; }
  exec scripts/uninstall.sh "${args[@]}"
fi

packages=(cmake ninja-build g++)
# The demo renders with iir1-render (libsndfile, libFLAC) and plots with gnuplot.
[ "$demo" -eq 0 ] || packages+=(libsndfile1-dev libflac-dev pkgconf gnuplot-nox)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  # Runs a command as root: directly when we are root, else through sudo.
  as_root() {
    if [ "$(id -u)" -eq 0 ]; then
      "$@"
    elif command -v sudo >/dev/null 2>&1; then
      sudo "$@"
    else
      echo "installing packages (${missing[*]}) needs root: run this as root, or install sudo" >&2
      exit 1
    fi
  }
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
fi

exec scripts/install.sh "${args[@]}"
