# SPDX-License-Identifier: MIT
# How the modules are built for shipping. Hardening is asked for in every
# build, so that no toolchain default decides it (the release checks read
# it back from the files). IIR1_SHIP_MODULES (release.sh and install.sh
# turn it on) also strips each module after its link, keeping its debug
# information apart in build/symbols, and maps the source and build
# folders out of the files so that any checkout gives the same bytes.
# Developer builds leave it off and keep their debug information in place.
option(IIR1_SHIP_MODULES "Strip the modules, debug information kept apart in build/symbols; build paths mapped out" OFF)
set(IIR1_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)

if(IIR1_SHIP_MODULES AND WIN32 AND IIR1_ARCH STREQUAL "aarch64")
  # clang for Windows joins a folder and a file with a backslash and names
  # the build folder itself as the compile directory: only the folders
  # without a trailing slash match. The last match wins, and the build
  # folder may lie inside the source folder.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
elseif(IIR1_SHIP_MODULES)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()

# iir1_link_hardening(target): the link options that make a module's (or
# a program's) memory protections explicit.
function(iir1_link_hardening target)
  if(WIN32)
    target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
                                          -Wl,--no-insert-timestamp)
  elseif(NOT APPLE)
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--build-id=sha1)
  endif()
endfunction()

# iir1_split_debug(target system): after the link, the debug
# information goes into build/symbols and the module is stripped (see
# cmake/split_debug.sh). Runs before any later copy of the file.
function(iir1_split_debug target system)
  if(NOT IIR1_SHIP_MODULES)
    return()
  endif()
  if(system STREQUAL "windows")
    set(objcopy ${CMAKE_OBJCOPY})
  elseif(system STREQUAL "macos")
    find_program(IIR1_DSYMUTIL NAMES dsymutil dsymutil-14 REQUIRED)
    find_program(IIR1_LLVM_STRIP NAMES llvm-strip llvm-strip-14 REQUIRED)
    set(objcopy ${IIR1_DSYMUTIL} ${IIR1_LLVM_STRIP})
  else()
    find_program(IIR1_READELF NAMES readelf REQUIRED)
    set(objcopy ${CMAKE_OBJCOPY} ${IIR1_READELF})
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/split_debug.sh)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/split_debug.sh ${system} $<TARGET_FILE:${target}> ${IIR1_SYMBOLS_DIR}
            ${objcopy}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
endfunction()
