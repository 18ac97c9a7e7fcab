# SPDX-License-Identifier: MIT
# Decides IIR1_WITH_TESTS, IIR1_WITH_BENCHMARKS and IIR1_RENDERER from
# IIR1_BUILD_TESTS, IIR1_BUILD_BENCHMARKS and IIR1_BUILD_RENDERER (AUTO, ON
# or OFF).

# iir1-render runs the Linux modules, so it is built only beside them; it
# needs libsndfile, found here so that a build without it can go on.
set(IIR1_RENDERER OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND NOT IIR1_MACOS_CROSS
   AND (IIR1_BUILD_RENDERER STREQUAL "AUTO" OR IIR1_BUILD_RENDERER))
  find_path(SNDFILE_INCLUDE_DIR sndfile.h DOC "libsndfile's header (Debian: libsndfile1-dev)")
  find_library(SNDFILE_LIBRARY sndfile DOC "libsndfile (Debian: libsndfile1-dev)")
  # FLAC goes between libFLAC and the tool's buffers directly (libsndfile
  # loads the same libFLAC for its own FLAC).
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(FLAC QUIET IMPORTED_TARGET flac)
  endif()
  if(EXISTS "${SNDFILE_INCLUDE_DIR}/sndfile.h" AND EXISTS "${SNDFILE_LIBRARY}" AND TARGET PkgConfig::FLAC)
    set(IIR1_RENDERER ON)
  elseif(IIR1_BUILD_RENDERER STREQUAL "AUTO")
    message(STATUS "iir1-render is off: libsndfile or libFLAC was not found (Debian packages libsndfile1-dev "
                   "and libflac-dev). The modules are built all the same.")
  else()
    message(FATAL_ERROR "IIR1_BUILD_RENDERER is ON but libsndfile or libFLAC was not found: install the Debian "
                        "packages libsndfile1-dev and libflac-dev, or configure with -DIIR1_BUILD_RENDERER=OFF.")
  endif()
endif()

# A Windows cross build has its own tests (run under Wine) and no
# benchmarks; its GoogleTest, if any, is its own business.
if(CMAKE_CROSSCOMPILING)
  set(IIR1_WITH_TESTS ${IIR1_BUILD_TESTS})
  if(IIR1_BUILD_TESTS STREQUAL "AUTO")
    set(IIR1_WITH_TESTS ON)
  endif()
  set(IIR1_WITH_BENCHMARKS OFF)
  return()
endif()

if(IIR1_BUILD_TESTS STREQUAL "AUTO" OR IIR1_BUILD_TESTS)
  if(NOT TARGET GTest::gtest)
    find_package(GTest QUIET)
  endif()
  if(TARGET GTest::gtest OR GTest_FOUND)
    set(IIR1_WITH_TESTS ON)
  elseif(IIR1_BUILD_TESTS STREQUAL "AUTO")
    message(STATUS "Tests are off: GoogleTest was not found (Debian package libgtest-dev). "
                   "The modules are built all the same.")
    set(IIR1_WITH_TESTS OFF)
  else()
    message(FATAL_ERROR "IIR1_BUILD_TESTS is ON but GoogleTest was not found: install the Debian package "
                        "libgtest-dev, or configure with -DIIR1_BUILD_TESTS=OFF.")
  endif()
else()
  set(IIR1_WITH_TESTS OFF)
endif()

if(IIR1_BUILD_BENCHMARKS STREQUAL "AUTO" OR IIR1_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    set(IIR1_WITH_BENCHMARKS ON)
  elseif(IIR1_BUILD_BENCHMARKS STREQUAL "AUTO")
    message(STATUS "Benchmarks are off: Google Benchmark was not found (Debian package libbenchmark-dev).")
    set(IIR1_WITH_BENCHMARKS OFF)
  else()
    message(FATAL_ERROR "IIR1_BUILD_BENCHMARKS is ON but Google Benchmark was not found: install the Debian "
                        "package libbenchmark-dev, or configure with -DIIR1_BUILD_BENCHMARKS=OFF.")
  endif()
else()
  set(IIR1_WITH_BENCHMARKS OFF)
endif()
