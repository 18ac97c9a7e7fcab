# SPDX-License-Identifier: MIT
# The options that say where scripts/install.sh installs, and so where
# scripts/uninstall.sh removes from, read the same way by both. Sourced,
# not run; the sourcing script has usage().
#
#   install_options NO_DEMO_TAKEN "$@"
# sets system (0 or 1), prefix (absolute; /usr/local unless --prefix) and
# demo (0 with --no-demo, an option only where NO_DEMO_TAKEN is 1).
install_options() {
  local no_demo_taken="$1" prefix_given=0
  shift
  system=0
  prefix=/usr/local
  demo=1
  while [ $# -gt 0 ]; do
    case "$1" in
      --system) system=1 ;;
      --no-demo)
        [ "$no_demo_taken" -eq 1 ] || { echo "unknown option: $1" >&2; usage; }
        demo=0 ;;
      --prefix)
        [ $# -ge 2 ] || usage
        prefix="$2"
        prefix_given=1
        shift ;;
      --prefix=*) prefix="${1#--prefix=}"; prefix_given=1 ;;
      -h|--help) usage ;;
      *) echo "unknown option: $1" >&2; usage ;;
    esac
    shift
  done
  # A prefix applies to the system-wide install only; refuse it rather than
  # install somewhere the caller did not ask for.
  if [ "$prefix_given" -eq 1 ] && [ "$system" -eq 0 ]; then
    echo "--prefix needs --system" >&2
    usage
  fi
  # The manifest names absolute paths, and uninstall.sh finds it from the
  # same options, so a relative prefix is made absolute (from the source
  # folder, where cmake --install took it from before).
  prefix="$(realpath -m "$prefix")"
}
