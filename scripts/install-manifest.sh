# SPDX-License-Identifier: MIT
# The install manifest, shared by scripts/install.sh (which writes it) and
# scripts/uninstall.sh (which removes what it lists). Sourced, not run.
#
# One line per entry, the path last so that it may hold spaces:
#   file SHA256 PATH   a file the install put there, with its hash then
#   dir - PATH         a folder the install made (it did not exist before)

# Where the manifest of an install lives: beside the tool's files, in the
# data folder of the prefix the install writes (~/.local for a user's).
#   manifest_file SYSTEM PREFIX
manifest_file() {
  if [ "$1" -eq 1 ]; then
    echo "$2/share/velmorin-iir1/install-manifest.txt"
  else
    echo "$HOME/.local/share/velmorin-iir1/install-manifest.txt"
  fi
}

# The folders above PATH that do not exist yet, the deepest first.
missing_folders() {
  local dir
  dir="$(dirname "$1")"
  while [ ! -e "$dir" ]; do
    echo "$dir"
    dir="$(dirname "$dir")"
  done
}

# Entries for every file under STAGE (an install made with DESTDIR=STAGE)
# as it will lie once installed, and for the folders that install will
# make. Run before the real install, while those folders are missing.
#   staged_entries STAGE
staged_entries() {
  local stage="$1" file path
  while IFS= read -r -d '' file; do
    path="${file#"$stage"}"
    echo "file $(sha256sum <"$file" | cut -d' ' -f1) $path"
    missing_folders "$path" | sed 's/^/dir - /'
  done < <(find "$stage" \( -type f -o -type l \) -print0 | LC_ALL=C sort -z)
}

# The new entries, then those of an earlier install's manifest (if any)
# for paths the new ones do not name, each path once: an install over an
# earlier one keeps the folders that one made and the files only it put.
#   merged_entries NEW OLD
merged_entries() {
  local old="$2"
  [ -f "$old" ] || old=/dev/null
  awk '{ p = $0; sub(/^[^ ]+ [^ ]+ /, "", p); if (!(p in seen)) { seen[p] = 1; print } }' "$1" "$old"
}
