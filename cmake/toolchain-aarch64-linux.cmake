# SPDX-License-Identifier: MIT
# Cross-building the Linux modules for AArch64 on x86-64 Debian: the
# cross GCC (g++-aarch64-linux-gnu) or, with IIR1_AARCH64_COMPILER=clang,
# clang for the aarch64-linux-gnu target, both against the AArch64 C
# library in /usr/aarch64-linux-gnu (libc6-dev-arm64-cross). The test
# programs run under qemu-aarch64-static (qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(IIR1_AARCH64_TRIPLE aarch64-linux-gnu)
set(IIR1_AARCH64_SYSROOT /usr/${IIR1_AARCH64_TRIPLE})
set(IIR1_AARCH64_COMPILER gcc CACHE STRING "The AArch64 compiler: gcc (the cross GCC) or clang")

if(IIR1_AARCH64_COMPILER STREQUAL "clang")
  find_program(IIR1_AARCH64_CC NAMES clang clang-14)
  find_program(IIR1_AARCH64_CXX NAMES clang++ clang++-14)
  set(CMAKE_C_COMPILER_TARGET ${IIR1_AARCH64_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${IIR1_AARCH64_TRIPLE})
  # The cross GCC's linker, start files and libraries.
  set(CMAKE_C_FLAGS_INIT "--gcc-toolchain=/usr")
  set(CMAKE_CXX_FLAGS_INIT "--gcc-toolchain=/usr")
else()
  find_program(IIR1_AARCH64_CC ${IIR1_AARCH64_TRIPLE}-gcc)
  find_program(IIR1_AARCH64_CXX ${IIR1_AARCH64_TRIPLE}-g++)
endif()
if(NOT IIR1_AARCH64_CC OR NOT IIR1_AARCH64_CXX)
  message(FATAL_ERROR "The AArch64 ${IIR1_AARCH64_COMPILER} compilers are not installed "
                      "(Debian: g++-aarch64-linux-gnu, libc6-dev-arm64-cross; clang for IIR1_AARCH64_COMPILER=clang)")
endif()
set(CMAKE_C_COMPILER ${IIR1_AARCH64_CC})
set(CMAKE_CXX_COMPILER ${IIR1_AARCH64_CXX})

set(CMAKE_FIND_ROOT_PATH ${IIR1_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No binfmt_misc here: nothing runs an AArch64 file by itself, so ctest
# and the build's own steps prefix each program with the emulator.
find_program(IIR1_QEMU_AARCH64 qemu-aarch64-static)
if(NOT IIR1_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64-static is not installed (Debian: qemu-user-static)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${IIR1_QEMU_AARCH64} -L ${IIR1_AARCH64_SYSROOT})
