# SPDX-License-Identifier: MIT
# macOS: the bundle NAME.vst3 with Contents/MacOS/NAME (the executable),
# Contents/Info.plist, Contents/PkgInfo and Contents/Resources. The entry
# code is the POSIX one under the names bundleEntry/bundleExit; the
# export list is the edition's (cmake/editions.cmake).

set(IIR1_VST3_INSTALL_DIR "Library/Audio/Plug-Ins/VST3" CACHE STRING
    "Folder that receives the .vst3 bundles: relative to the prefix, or absolute")

include(${CMAKE_CURRENT_LIST_DIR}/macos_bundle_files.cmake)

# iir1_platform_module(name exports shipped): exports is the folder of the
# edition's export lists (cmake/product.cmake); a module not shipped gets
# no install rule.
function(iir1_platform_module name exports shipped)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/vst3/entry/entry_posix.cpp
                                 ${PROJECT_SOURCE_DIR}/vst3/entry/x_asprintf.cpp)
  set(bundle ${IIR1_BUNDLES_DIR}/${name}.vst3)
  set(exports ${exports}/exports.exp)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/MacOS
    LINK_DEPENDS "${exports};${IIR1_MACOS_LINK_STUB}"
    IIR1_BUNDLE_DIR ${bundle})
  target_link_options(${name} PRIVATE -Wl,-exported_symbols_list,${exports} -Wl,-undefined,error)
  # The debug map names its objects relative to the build folder, where
  # dsymutil runs, and without their times (ZERO_AR_DATE): nothing of the
  # checkout or the hour in the file.
  if(IIR1_SHIP_MODULES)
    target_link_options(${name} PRIVATE -Wl,-oso_prefix,${CMAKE_BINARY_DIR}/)
    set_property(TARGET ${name} PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env ZERO_AR_DATE=1")
  endif()
  iir1_split_debug(${name} macos)
  iir1_macos_bundle_files(${name} ${bundle}/Contents)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources)
  if(NOT shipped)
    return()
  endif()
  install(DIRECTORY ${bundle} DESTINATION ${IIR1_VST3_INSTALL_DIR} COMPONENT plugins
          USE_SOURCE_PERMISSIONS)
endfunction()
