# SPDX-License-Identifier: MIT
# Code that goes into a plug-in module: no exceptions, no RTTI, no C++
# runtime, nothing visible unless a linker script exports it.
function(iir1_module_code target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fvisibility=hidden -fno-asynchronous-unwind-tables)
endfunction()
