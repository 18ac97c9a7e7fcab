#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: the shipped configuration (with valgrind's
# memcheck), Clang, the sanitizers, a bounded fuzzing run, the AArch64
# Linux modules (GCC and Clang) under qemu, the Windows modules under Wine
# (the arm64 ones under Wine for arm64 in an emulated Debian 12 root, their
# session compared with the x86-64 DLLs', so after mingw) and the macOS
# universal bundles through the test host's Mach-O loader
# (the x86-64 slices natively, the arm64 slices under qemu); then the
# release, built twice and compared, and its packages. The aarch64 build's
# older-system test compares with the release build's modules, so release
# comes first. Every step runs even when one before it failed; the summary
# at the end has one line per step, and the exit status is non-zero when
# any step failed. Each step's output is also kept in
# build/test-logs/STEP.log.
set -uo pipefail
cd "$(dirname "$0")/.."

# The steps in order: a configure preset (configured, built and tested with
# the presets of that name), or a name with a function step_NAME below
# (dashes as underscores).
steps=(release clang asan tsan fuzz aarch64 aarch64-clang mingw windows-arm64 macos-cross macos-cross-arm64
  release-files)

run_preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" && ctest --preset "$1"
}

# check NAME COMMAND...: one check of a step of its own, counted in the
# summary.
check() {
  local name="$1"
  shift
  if "$@"; then
    echo "check passed: ${name}"
  else
    echo "check FAILED: ${name}"
    return 1
  fi
}

# The release, built twice from two clones and compared, then checked as
# users meet it: the archives and their symbols, lintian over the Debian
# package, the package installed into the older-system test's Debian 11
# root, the installer run silently under Wine.
step_release_files() {
  local release=build/release-files version
  version="$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
  check "release built twice, identical" tests/packaging/reproducible_release.sh "$release" &&
    check "release files" python3 tests/packaging/check_release.py "$version" "$release" &&
    check "lintian" python3 tests/packaging/lintian_check.py packaging/debian/lintian-tags.txt \
      "$release"/*.deb &&
    check "Debian package in Debian 11" python3 tests/packaging/deb_install_test.py \
      build/release/older-system/bullseye build/release/tests/older_system/module_session \
      "$release"/velmorin-iir1-vst3_*_amd64.deb &&
    check "installer under Wine" python3 tests/packaging/installer_wine_test.py \
      "$release"/velmorin_iir1-"$version"-windows-x86_64-arm64-setup.exe \
      build/mingw/tools/moduleinfo/iir1_moduleinfo.exe build/installer-under-wine
}

run_step() {
  local fn="step_${1//-/_}"
  if declare -F "$fn" >/dev/null; then
    "$fn"
  else
    run_preset "$1"
  fi
}

# What a step's log says of its tests: ctest's count for a preset, the
# checks run for a step of its own.
tests_of() {
  local failed total line what
  if declare -F "step_${1//-/_}" >/dev/null; then
    failed="$(grep -c '^check FAILED: ' "$2")"
    total=$((failed + $(grep -c '^check passed: ' "$2")))
    what=checks
  else
    line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n 1)"
    if [ -z "$line" ]; then
      echo "no tests run"
      return
    fi
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")"
    total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
    what=tests
  fi
  if [ "$failed" -eq 0 ]; then
    echo "$total $what"
  else
    echo "$failed of $total $what failed"
  fi
}

trap 'echo "interrupted" >&2; exit 130' INT TERM

mkdir -p build/test-logs
summary=()
failed=0
for step in "${steps[@]}"; do
  echo "=== ${step} ==="
  log="build/test-logs/${step}.log"
  start=$SECONDS
  run_step "$step" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    result=passed
  else
    result=FAILED
    failed=1
  fi
  summary+=("$(printf '%-18s %-7s %-28s %3dm%02ds' "$step" "$result" "$(tests_of "$step" "$log")" \
    $((took / 60)) $((took % 60)))")
done

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
printf '%-18s %-7s %-28s %3dm%02ds\n' "all" "$([ "$failed" -eq 0 ] && echo passed || echo FAILED)" "" \
  $((SECONDS / 60)) $((SECONDS % 60))
exit "$failed"
