#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the shipped modules for every system built here (the table
# `builds` below) and writes into OUTDIR (default dist/):
#
#   velmorin_iir1-VERSION-linux-x86_64-aarch64.tar.gz
#                                                bundles for ~/.vst3 or /usr/lib/vst3, each
#                                                with an x86-64 and an AArch64 module
#   velmorin_iir1-VERSION-windows-x86_64-arm64.zip  bundles for %COMMONPROGRAMFILES%\VST3
#   velmorin_iir1-VERSION-windows-x86_64-arm64-setup.exe  the installer of the same
#   velmorin_iir1-VERSION-macos-universal.zip    bundles for /Library/Audio/Plug-Ins/VST3 (x86_64 and arm64)
#   velmorin_iir1-VERSION-symbols.tar.gz         the modules' debug information
#   velmorin-iir1-vst3_VERSION-1_amd64.deb       the bundles in /usr/lib/vst3, x86-64
#   velmorin-iir1-vst3_VERSION-1_arm64.deb       the same for AArch64
#   iir1-render_VERSION-1_amd64.deb              the command-line renderer
#   SHA256SUMS
#
# Every archive holds the licence (LICENSE), the modules' ones beside the
# README and what the README links to: CHANGELOG.md and docs/ (its pages
# and the pictures they show); each .deb holds the licence as Debian keeps it
# (/usr/share/doc/PACKAGE/copyright); the installer shows it and installs
# it with the README, CHANGELOG.md and docs/, as the archives hold them.
#
#   scripts/release.sh [OUTDIR]
# The modules are stripped, their debug information kept in the symbols
# archive. Every file depends only on the commit: its time is the
# commit's (SOURCE_DATE_EPOCH, unless already set), build paths are mapped
# out, archive members are sorted with fixed owners, modes and times.
# Needs what the presets need (g++, the AArch64 cross GCC and qemu, the
# MinGW-w64 compiler and Wine, clang and lld, libsndfile), plus dpkg-deb,
# dpkg-shlibdeps and makensis.
set -euo pipefail
cd "$(dirname "$0")/.."

out="$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)"
work="build/dist"
version="$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
umask 022
deb_version="$version-1"

# What is shipped, one line per build (a system and a processor):
#   BUILD PRESET UNDER_PREFIX ARCHIVE FORMAT DEB_ARCH DEB_PACKAGES
# UNDER_PREFIX is where the build's install puts the bundles. Builds
# naming the same ARCHIVE are installed into the same bundles (one module
# folder per processor), which that archive holds. DEB_PACKAGES
# (comma-separated, from the table below) are made for DEB_ARCH from this
# build alone; "-" makes none.
builds=(
  "linux-x86_64   release     lib/vst3                    linux-x86_64-aarch64 tar.gz amd64 velmorin-iir1-vst3,iir1-render"
  "linux-aarch64  aarch64     lib/vst3                    linux-x86_64-aarch64 tar.gz arm64 velmorin-iir1-vst3"
  "windows-x86_64 mingw       vst3                        windows-x86_64-arm64 zip    -     -"
  "windows-arm64  windows-arm64 vst3                      windows-x86_64-arm64 zip    -     -"
  "macos          macos-cross Library/Audio/Plug-Ins/VST3 macos-universal      zip    -     -"
)

# The Debian packages, each what `cmake --install` puts under /usr for
# the Linux build's install components named: PACKAGE COMPONENT...
# (plugins: the bundles in /usr/lib/vst3 and whatever else the build
# installs with them, such as factory presets; renderer: iir1-render and
# its manual page).
debs=(
  "velmorin-iir1-vst3 plugins"
  "iir1-render renderer"
)

# Files that do not depend on the processor and that only a native build
# writes (the factory presets come from running the modules): a package
# whose own build made none takes them from what the other builds of its
# archive installed. PACKAGE FOLDER_UNDER_PREFIX
deb_shared=(
  "velmorin-iir1-vst3 share/vst3/presets"
)

archive() { python3 packaging/archive.py "$1" "$2" "$3" "$SOURCE_DATE_EPOCH"; }

# build KEY PRESET: the shipped modules (no tests or benchmarks; the
# renderer where the system builds it, required by the presets), in a
# build folder of their own.
build() {
  cmake --preset "$2" -B "$work/$1" -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF \
    -DIIR1_SHIP_MODULES=ON >/dev/null
  cmake --build "$work/$1"
}

# stage NAME BUNDLES_DIR: the archive folder, bundles at its top.
stage() {
  local dir="$work/stage/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  # Every edition's bundle: the install folder holds nothing else.
  cp -R "$2"/*.vst3 "$dir"/
  cp README.md LICENSE CHANGELOG.md "$dir"/
  mkdir "$dir/docs"
  cp docs/*.md docs/*.png "$dir/docs"/
  # The installer keeps the files' times: the commit's.
  find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  echo "$dir"
}

# documents_nsh STAGE_DIR: the installer's lines (packaging/windows/installer.nsi)
# for the staged documents, every file beside the bundles: InstallDocuments
# puts each under the application folder as it lies in STAGE_DIR, and
# RemoveDocuments deletes exactly those and their folders, so that the
# uninstaller leaves whatever else it finds. A fixed order: C sorting.
documents_nsh() {
  local dir=$1 folders files path folder i
  mapfile -t folders < <(cd "$dir" && find . -mindepth 1 -type d ! -path './*.vst3' ! -path './*.vst3/*' -printf '%P\n' | LC_ALL=C sort)
  mapfile -t files < <(cd "$dir" && find . -type f ! -path './*.vst3/*' -printf '%P\n' | LC_ALL=C sort)
  for path in "${files[@]}"; do
    # The names go into quoted installer strings unescaped.
    [[ $path =~ ^[A-Za-z0-9._/-]+$ ]] || { echo "cannot name $path in the installer" >&2; exit 1; }
  done
  echo "; The documents beside the bundles, for the installer; written by scripts/release.sh."
  echo '!macro InstallDocuments'
  for folder in . "${folders[@]}"; do
    echo "  SetOutPath \"\${APP_DIR}$([ "$folder" = . ] || echo "\\${folder//\//\\}")\""
    for path in "${files[@]}"; do
      if [ "$(dirname "$path")" = "$folder" ]; then echo "  File \"\${STAGE}/$path\""; fi
    done
  done
  echo '!macroend'
  echo '!macro RemoveDocuments'
  for path in "${files[@]}"; do echo "  Delete \"\${APP_DIR}\\${path//\//\\}\""; done
  # The deepest folder first: RMDir removes only an empty one.
  for ((i = ${#folders[@]} - 1; i >= 0; i--)); do echo "  RMDir \"\${APP_DIR}\\${folders[i]//\//\\}\""; done
  echo '!macroend'
}

# foreign_depends ELF...: the Depends of files for another processor,
# which dpkg-shlibdeps cannot look up here (their C library is not
# installed as a package of that architecture): libc6 of the newest glibc
# symbol version they bind, and nothing else may be needed.
foreign_depends() {
  local needed newest
  needed=$(readelf -dW "$@" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u |
    grep -vxE 'libc\.so\.6|libm\.so\.6|libdl\.so\.2' || true)
  [ -z "$needed" ] || { echo "cannot name the package of $needed for $*" >&2; exit 1; }
  newest=$(readelf --dyn-syms -W "$@" | grep -o '@GLIBC_[0-9.]*' | sed 's/@GLIBC_//' | sort -uV | tail -1)
  echo "libc6 (>= $newest)"
}

# deb PACKAGE ARCH ROOT BUILD: ROOT (the package's files, installed from
# the build folder BUILD) into a .deb in OUTDIR.
deb() {
  local package=$1 arch=$2 root=$3 doc="$3/usr/share/doc/$1" build=$4
  [ -n "$(find "$root" -type f)" ] || { echo "nothing installed for $package" >&2; exit 1; }
  mkdir -p "$doc" "$root/DEBIAN"
  # Manual pages compressed, as Debian keeps them.
  if [ -d "$root/usr/share/man" ]; then find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +; fi
  cp packaging/debian/copyright "$doc/"
  sed -e "s/@SOURCE@/$package/" -e "s/@VERSION@/$deb_version/" \
      -e "s/@DATE@/$(date -u -R -d "@$SOURCE_DATE_EPOCH")/" packaging/debian/changelog |
    gzip -9n >"$doc/changelog.Debian.gz"
  # dpkg-shlibdeps reads the package's name from a debian/control. Its
  # warning that libdl is a useless dependency (warnings value 2) holds
  # only from glibc 2.34 on: before, dladdr lives there.
  local shlibs="$work/shlibs/$package"
  rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$shlibs/debian/control"
  local elves depends
  mapfile -t elves < <(find "$PWD/$root" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | LC_ALL=C sort)
  if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    depends=$(cd "$shlibs" && dpkg-shlibdeps -O --warnings=1 "${elves[@]}" | sed -n 's/^shlibs:Depends=//p')
  else
    depends=$(foreign_depends "${elves[@]}")
  fi
  local size
  size=$(find "$root" -path "$root/DEBIAN" -prune -o -type f -printf '%s\n' | awk '{s += int(($1 + 1023) / 1024)} END {print s}')
  # The line @EDITIONS@: the build's sentence naming the editions.
  [ -s "$build/generated/editions-debian.txt" ] || { echo "$build wrote no editions-debian.txt" >&2; exit 1; }
  sed -e "s/@VERSION@/$deb_version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    -e "/^ @EDITIONS@\$/{r $build/generated/editions-debian.txt" -e 'd}' \
    "packaging/debian/$package.control" >"$root/DEBIAN/control"
  # Modes and times from nothing but the files' kinds and the commit.
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -perm /0100 -exec chmod 0755 {} +
  find "$root" -type f ! -perm /0100 -exec chmod 0644 {} +
  # A library is loaded, not run: Debian ships it without execute bits.
  find "$root" -type f -name '*.so' -exec chmod 0644 {} +
  (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 0644 "$root/DEBIAN/md5sums" "$root/DEBIAN/control"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${deb_version}_$arch.deb" >/dev/null
}

rm -rf "$work/stage" "$work/debs" "$work/install"
symbols="$work/stage/velmorin_iir1-$version-symbols"
rm -f "$out"/velmorin_iir1-"$version"-* "$out"/*_"$deb_version"_*.deb "$out/SHA256SUMS"

declare -A archive_format archive_under
archives=()
for line in "${builds[@]}"; do
  read -r key preset under name format deb_arch deb_packages <<<"$line"
  build "$key" "$preset"
  modules="$work/$key"
  # Builds sharing bundles must describe them alike: one moduleinfo.json.
  for info in "$modules"/bundles/*.vst3/Contents/Resources/moduleinfo.json; do
    shared="$work/install/$name/$under/${info#"$modules"/bundles/}"
    if [ -e "$shared" ] && ! cmp -s "$info" "$shared"; then
      echo "$key writes another ${info#"$modules"/} than the builds before it in $name" >&2
      exit 1
    fi
  done
  cmake --install "$modules" --prefix "$work/install/$name" --component plugins >/dev/null
  [ -n "${archive_format[$name]:-}" ] || archives+=("$name")
  archive_format[$name]=$format archive_under[$name]=$under
  # The debug information of the build, or of each processor's build
  # inside it (the macOS cross build links each slice on its own, in
  # macos/ARCH/).
  for kept in "$modules"/symbols "$modules"/*/*/symbols; do
    [ -d "$kept" ] || continue
    folder=$key
    [ "$kept" = "$modules/symbols" ] || folder="${key%%-*}-$(basename "$(dirname "$kept")")"
    mkdir -p "$symbols/$folder"
    cp -R "$kept/." "$symbols/$folder/"
    find "$symbols/$folder" -type f -name '*.last-id' -delete
  done

  [ "$deb_packages" = - ] && continue
  for package in ${deb_packages//,/ }; do
    components=$(printf '%s\n' "${debs[@]}" | sed -n "s/^$package //p")
    [ -n "$components" ] || { echo "no package $package in the table debs" >&2; exit 1; }
    root="$work/debs/$package-$deb_arch"
    for component in $components; do
      cmake --install "$modules" --prefix "$root/usr" --component "$component" >/dev/null
    done
    for entry in "${deb_shared[@]}"; do
      read -r owner folder <<<"$entry"
      if [ "$owner" = "$package" ] && [ ! -e "$root/usr/$folder" ] && [ -e "$work/install/$name/$folder" ]; then
        mkdir -p "$(dirname "$root/usr/$folder")"
        cp -R "$work/install/$name/$folder" "$root/usr/$folder"
      fi
    done
    deb "$package" "$deb_arch" "$root" "$modules"
  done
done

for name in "${archives[@]}"; do
  full="velmorin_iir1-$version-$name"
  dir=$(stage "$full" "$work/install/$name/${archive_under[$name]}")
  archive "${archive_format[$name]}" "$out/$full.${archive_format[$name]}" "$dir"
  if [[ $name == windows-* ]]; then
    documents_nsh "$dir" >"$work/documents.nsh"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$PWD/$dir" \
      -DEDITIONS="$PWD/$work/windows-x86_64/generated/editions.nsh" -DDOCUMENTS="$PWD/$work/documents.nsh" \
      -DOUTFILE="$out/$full-setup.exe" packaging/windows/installer.nsi
  fi
done

cp LICENSE "$symbols/"
archive tar.gz "$out/$(basename "$symbols").tar.gz" "$symbols"

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum >SHA256SUMS)
echo "Release files in $out:"
sed 's/^[0-9a-f]*  /  /' "$out/SHA256SUMS"
