#!/usr/bin/env bash
# First set-up on a fresh Debian 12 machine: installs the packages the
# build needs, then builds both editions and installs their bundles
# and renders the demo (scripts/install.sh; the same options: --system,
# --prefix P, --no-demo).
#
# Works as root (containers, CI images: no sudo needed) and as a user who
# may use sudo (only apt-get runs through it; the bundles go into that
# user's ~/.vst3).
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "installing packages needs root: run this as root, or install sudo" >&2
    exit 1
  fi
}

packages=(cmake ninja-build g++)
# The demo renders with iir1-render (libsndfile) and plots with gnuplot.
demo=1
for arg in "$@"; do [ "$arg" = "--no-demo" ] && demo=0; done
[ "$demo" -eq 0 ] || packages+=(libsndfile1-dev gnuplot-nox)
as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null

scripts/install.sh "$@"
