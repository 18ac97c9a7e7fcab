# SPDX-License-Identifier: MIT
# The processor the build's code is for (IIR1_ARCH: x86_64 or aarch64) and
# the compiler options that belong to it. Every float step must be the one
# written: no contraction into fused multiply-adds (GCC contracts by default
# on AArch64), no fast-math; on x86-64 SSE arithmetic only, never x87.
#
# A universal build on a Mac (the macos preset): Apple's clang compiles
# each architecture on its own, and -Xarch_x86_64 gives the x86-64
# options to that slice alone.
if(APPLE AND CMAKE_OSX_ARCHITECTURES STREQUAL "x86_64;arm64")
  set(arch universal)
elseif(CMAKE_OSX_ARCHITECTURES)
  list(LENGTH CMAKE_OSX_ARCHITECTURES arch_count)
  if(NOT arch_count EQUAL 1)
    message(FATAL_ERROR "One architecture per build, or x86_64;arm64 on a Mac (CMAKE_OSX_ARCHITECTURES is "
                        "${CMAKE_OSX_ARCHITECTURES})")
  endif()
  set(arch ${CMAKE_OSX_ARCHITECTURES})
else()
  set(arch ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(arch MATCHES "^(x86_64|AMD64|amd64)$")
  set(IIR1_ARCH x86_64)
  set(IIR1_ARCH_OPTIONS -msse2 -mfpmath=sse)
elseif(arch STREQUAL "universal")
  set(IIR1_ARCH universal)
  set(IIR1_ARCH_OPTIONS "SHELL:-Xarch_x86_64 -msse2" "SHELL:-Xarch_x86_64 -mfpmath=sse")
elseif(arch MATCHES "^(aarch64|arm64|ARM64)$")
  set(IIR1_ARCH aarch64)
  set(IIR1_ARCH_OPTIONS)
else()
  message(FATAL_ERROR "Unknown processor '${arch}': the build knows x86_64 and aarch64")
endif()
# The folder of a Linux bundle that hosts on this processor look in
# (`uname -m`), beside the other processor's.
set(IIR1_LINUX_BUNDLE_FOLDER ${IIR1_ARCH}-linux)

add_compile_options(-ffp-contract=off -fno-fast-math ${IIR1_ARCH_OPTIONS})
