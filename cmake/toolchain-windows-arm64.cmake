# SPDX-License-Identifier: MIT
# Cross-building the Windows modules for arm64 on Linux with Debian's
# clang-19 and lld-19 (target aarch64-w64-windows-gnu) against the MinGW-w64
# headers. Debian has no C runtime for arm64 Windows: the modules link
# with -nostdlib against import libraries that the build makes from
# packaging/windows/arm64/*.def (cmake/module_windows_arm64.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

set(IIR1_WINDOWS_ARM64_TRIPLE aarch64-w64-windows-gnu)
find_program(IIR1_CLANG19 clang-19)
find_program(IIR1_CLANGXX19 clang++-19)
find_program(IIR1_LLVM_DLLTOOL llvm-dlltool-19)
find_program(IIR1_LLVM_READOBJ llvm-readobj-19)
find_program(IIR1_LLVM_OBJCOPY llvm-objcopy-19)
if(NOT IIR1_CLANG19 OR NOT IIR1_CLANGXX19 OR NOT IIR1_LLVM_DLLTOOL OR NOT IIR1_LLVM_READOBJ OR NOT IIR1_LLVM_OBJCOPY)
  message(FATAL_ERROR "The arm64 Windows build needs clang-19, lld-19 and llvm-19 (Debian: clang-19 lld-19 llvm-19)")
endif()
set(CMAKE_C_COMPILER ${IIR1_CLANG19})
set(CMAKE_CXX_COMPILER ${IIR1_CLANGXX19})
set(CMAKE_C_COMPILER_TARGET ${IIR1_WINDOWS_ARM64_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${IIR1_WINDOWS_ARM64_TRIPLE})
# CMake enables resource files with the C compiler; the modules have none.
find_program(IIR1_LLVM_WINDRES llvm-windres-19)
set(CMAKE_RC_COMPILER ${IIR1_LLVM_WINDRES})
set(CMAKE_OBJCOPY ${IIR1_LLVM_OBJCOPY})
set(CMAKE_OBJDUMP ${IIR1_LLVM_READOBJ})
set(CMAKE_C_FLAGS_INIT "-isystem /usr/share/mingw-w64/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem /usr/share/mingw-w64/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld")

# No C runtime to link a test program with: CMake's checks compile only,
# and no default libraries (user32 and the rest do not exist here).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)

set(CMAKE_FIND_ROOT_PATH /usr/share/mingw-w64)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
