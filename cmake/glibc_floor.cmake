# SPDX-License-Identifier: MIT
# The Linux modules load on glibc 2.17 and later: their code is compiled
# with glibc_floor.h forced in (old symbol versions) and linked against a
# stand-in libdl.so.2 that provides dladdr at its old version. Both name
# the processor's first glibc versions (IIR1_ARCH, cmake/arch_flags.cmake).
# Included once, by the top-level CMakeLists.txt, so that its functions
# serve every folder, a product's own included.
include_guard(GLOBAL)
set(IIR1_GLIBC_FLOOR_DIR ${PROJECT_SOURCE_DIR}/packaging/linux/glibc_floor)
set(IIR1_LIBDL_STUB_MAP ${IIR1_GLIBC_FLOOR_DIR}/libdl_stub_${IIR1_ARCH}.map)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TARGET iir1_libdl_stub)
  add_library(iir1_libdl_stub SHARED ${IIR1_GLIBC_FLOOR_DIR}/libdl_stub.c)
  set_target_properties(iir1_libdl_stub PROPERTIES
    OUTPUT_NAME dl PREFIX lib SUFFIX .so.2 NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/glibc-floor
    LINK_DEPENDS ${IIR1_LIBDL_STUB_MAP})
  target_link_options(iir1_libdl_stub PRIVATE -nostdlib -Wl,-soname,libdl.so.2
                      -Wl,--version-script=${IIR1_LIBDL_STUB_MAP})
  # Nothing to check in it, and the sanitizers' runtime is not wanted there.
  target_compile_options(iir1_libdl_stub PRIVATE -fno-sanitize=all)
  target_link_options(iir1_libdl_stub PRIVATE -fno-sanitize=all)
endif()

# iir1_glibc_floor(target): compile target's code with the old versions.
function(iir1_glibc_floor target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/packaging/linux/glibc_floor/glibc_floor.h)
  endif()
endfunction()

# iir1_glibc_floor_link(target): a module that calls dladdr needs libdl.so.2.
function(iir1_glibc_floor_link target)
  target_link_libraries(${target} PRIVATE iir1_libdl_stub)
endfunction()
