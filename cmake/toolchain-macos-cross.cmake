# SPDX-License-Identifier: MIT
# Cross-building the macOS modules on Linux with clang and ld64.lld, with
# no Apple SDK: clang's own freestanding headers, the few C-library
# declarations in packaging/macos/cross/include, and a text stub of the
# system library (libSystem.tbd) in place of the real one. One
# architecture per build, CMAKE_OSX_ARCHITECTURES (x86_64 or arm64): a
# universal file joins two builds' links (cmake/macos_cross_modules.cmake).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "The one architecture of this build: x86_64 or arm64")
if(NOT CMAKE_OSX_ARCHITECTURES MATCHES "^(x86_64|arm64)$")
  message(FATAL_ERROR "The macOS cross build is for x86_64 or arm64, one at a time, not ${CMAKE_OSX_ARCHITECTURES}")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_OSX_ARCHITECTURES})
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")

find_program(IIR1_CROSS_CLANG NAMES clang clang-14)
find_program(IIR1_CROSS_CLANGXX NAMES clang++ clang++-14)
find_program(IIR1_LD64 NAMES ld64.lld ld64.lld-14)
if(NOT IIR1_CROSS_CLANG OR NOT IIR1_CROSS_CLANGXX OR NOT IIR1_LD64)
  message(FATAL_ERROR "The macOS cross build needs clang, clang++ and ld64.lld (Debian: clang, lld)")
endif()
set(CMAKE_C_COMPILER ${IIR1_CROSS_CLANG})
set(CMAKE_CXX_COMPILER ${IIR1_CROSS_CLANGXX})
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is not set (the presets set it)")
endif()
set(triple ${CMAKE_OSX_ARCHITECTURES}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET})
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})

# No C library to link a test program against: the compiler checks build
# static libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(IIR1_MACOS_CROSS_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging/macos/cross)
# Relinks the modules when the stub changes (module_macos.cmake).
set(IIR1_MACOS_LINK_STUB ${IIR1_MACOS_CROSS_DIR}/libSystem.tbd)
execute_process(COMMAND ${IIR1_CROSS_CLANG} -print-resource-dir
                OUTPUT_VARIABLE resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
set(IIR1_CROSS_INCLUDES "-nostdinc -isystem ${IIR1_MACOS_CROSS_DIR}/include -isystem ${resource_dir}/include")
set(CMAKE_C_FLAGS_INIT "${IIR1_CROSS_INCLUDES}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ ${IIR1_CROSS_INCLUDES}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument -fuse-ld=lld --ld-path=${IIR1_LD64} -nostdlib -Wl,-platform_version,macos,${CMAKE_OSX_DEPLOYMENT_TARGET},${CMAKE_OSX_DEPLOYMENT_TARGET} ${IIR1_MACOS_CROSS_DIR}/libSystem.tbd")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
