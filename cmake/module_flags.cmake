# SPDX-License-Identifier: MIT
# Code that goes into a plug-in module: no exceptions, no RTTI, no C++
# runtime, nothing visible unless a linker script exports it. An arm64
# Windows module keeps its unwind tables: without them it has no .pdata,
# and Windows cannot unwind through it (host crash handlers, SEH).
function(iir1_module_code target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden)
  if(NOT (WIN32 AND IIR1_ARCH STREQUAL "aarch64"))
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables)
  endif()
endfunction()
