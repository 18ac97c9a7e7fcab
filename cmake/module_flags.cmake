# SPDX-License-Identifier: MIT
# Code that goes into a plug-in module: no exceptions, no RTTI, no C++
# runtime, nothing visible unless a linker script exports it. An arm64
# Windows module keeps its unwind tables: without them it has no .pdata,
# and Windows cannot unwind through it (host crash handlers, SEH).
#
# Every function starts on a 64-byte boundary and every loop on a 32-byte
# one (GCC and clang alike), so that where the hot code (the block, the
# queue walk, the coefficient update, the sample loop) falls against cache
# lines and fetch blocks follows from that code alone: a function moved or
# added elsewhere in the module no longer shifts it. Left to the defaults,
# the automated case (the cutoff changed at every block, the host's flush
# modes off) once moved by a quarter at 32 samples between two builds
# whose block code differed only in its offsets. The arm64 Windows build
# aligns its functions only: clang 19 cannot size the SEH unwind record of
# a function whose loops it pads ("Failed to evaluate function length").
function(iir1_module_code target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden -falign-functions=64)
  if(WIN32 AND IIR1_ARCH STREQUAL "aarch64")
    return()
  endif()
  target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -falign-loops=32)
endfunction()
