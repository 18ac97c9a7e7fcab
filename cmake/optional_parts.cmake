# Decides IIR1_WITH_TESTS and IIR1_WITH_BENCHMARKS from IIR1_BUILD_TESTS
# and IIR1_BUILD_BENCHMARKS (AUTO, ON or OFF).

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
