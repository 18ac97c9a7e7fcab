#!/usr/bin/env bash
# Builds and runs every test: the shipped configuration (with valgrind's
# memcheck), Clang, the sanitizers, a bounded fuzzing run, the AArch64
# Linux modules (GCC and Clang) under qemu, the Windows modules under Wine
# and the macOS universal bundles through the test host's Mach-O loader
# (the x86-64 slices natively, the arm64 slices under qemu); then the
# release, built twice and compared, and its packages. The aarch64 build's
# older-system test compares with the release build's modules, so release
# comes first.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(release clang asan tsan fuzz aarch64 aarch64-clang)
[ -f cmake/toolchain-mingw-w64.cmake ] && presets+=(mingw)
presets+=(macos-cross macos-cross-arm64)

for preset in "${presets[@]}"; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done

# The release, built twice from two clones and compared, then checked as
# users meet it: the archives and their symbols, lintian over the Debian
# package, the package installed into the older-system test's Debian 11
# root, the installer run silently under Wine.
echo "=== release ==="
release=build/release-files
tests/packaging/reproducible_release.sh "$release"
version="$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
python3 tests/packaging/check_release.py "$version" "$release"
python3 tests/packaging/lintian_check.py packaging/debian/lintian-tags.txt "$release"/*.deb
python3 tests/packaging/deb_install_test.py build/release/older-system/bullseye \
  build/release/tests/older_system/module_session "$release"/velmorin-iir1-vst3_*_amd64.deb
python3 tests/packaging/installer_wine_test.py "$release"/velmorin_iir1-"$version"-windows-x86_64-setup.exe \
  build/mingw/tools/moduleinfo/iir1_moduleinfo.exe build/installer-under-wine
