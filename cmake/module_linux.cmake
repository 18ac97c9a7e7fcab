# SPDX-License-Identifier: MIT
# Linux: NAME.vst3/Contents/<processor>-linux/NAME.so (x86_64-linux or
# aarch64-linux, the folder hosts pick by `uname -m`), with
# Contents/Resources. Both processors' builds may fill the same bundle.
# The export list is the edition's (cmake/editions.cmake); the module
# needs nothing at run time but libc, libm and libdl, of glibc 2.17 or later.

# Where `cmake --install` puts the bundles: relative to the prefix, or absolute.
set(IIR1_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Folder that receives the .vst3 bundles")

include(${CMAKE_CURRENT_LIST_DIR}/glibc_floor.cmake)

# iir1_platform_module(name exports shipped): exports is the folder of the
# edition's export lists (cmake/product.cmake); a module not shipped gets
# no install rule.
function(iir1_platform_module name exports shipped)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/vst3/entry/entry_posix.cpp
                                 ${PROJECT_SOURCE_DIR}/vst3/entry/x_asprintf.cpp)
  set(bundle ${IIR1_BUNDLES_DIR}/${name}.vst3)
  set(map ${exports}/exports.map)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/${IIR1_LINUX_BUNDLE_FOLDER}
    LINK_DEPENDS ${map})
  # CMake appends the C++ runtime to mixed-language links; --as-needed keeps
  # it out of the file unless something used it (the tests read NEEDED).
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--as-needed -static-libgcc)
  # Sanitizer runtimes live in the executable, so their symbols stay open here.
  if(NOT IIR1_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${name} PRIVATE m)
  iir1_link_hardening(${name})
  iir1_split_debug(${name} linux)
  iir1_glibc_floor(${name})
  iir1_glibc_floor_link(${name})
  # No search path into the build tree: libdl.so.2 must be the system's.
  set_target_properties(${name} PROPERTIES SKIP_BUILD_RPATH ON)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources)
  set_target_properties(${name} PROPERTIES IIR1_BUNDLE_DIR ${bundle})
  if(NOT shipped)
    return()
  endif()
  install(DIRECTORY ${bundle} DESTINATION ${IIR1_VST3_INSTALL_DIR} COMPONENT plugins
          USE_SOURCE_PERMISSIONS)
endfunction()
