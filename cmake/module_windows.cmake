# SPDX-License-Identifier: MIT
# Windows: the DLL NAME.vst3, also inside NAME.vst3/Contents/x86_64-win/
# (arm64-win/ for an arm64 build). The DLL imports only KERNEL32 and
# msvcrt and exports exactly what the .def file lists. On x86-64 it is
# linked by the C driver with the compiler's support library built in; on
# arm64 with no C runtime at all (cmake/module_windows_arm64.cmake).
if(IIR1_ARCH STREQUAL "aarch64")
  include(${CMAKE_CURRENT_LIST_DIR}/module_windows_arm64.cmake)
endif()

# iir1_platform_module(name exports shipped): exports is the folder of the
# edition's export lists (cmake/product.cmake); a module not shipped gets
# no install rule.
function(iir1_platform_module name exports shipped)
  target_sources(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/vst3/entry/entry_windows.cpp
    ${PROJECT_SOURCE_DIR}/vst3/entry/entry_windows_path.cpp
    ${PROJECT_SOURCE_DIR}/packaging/windows/module.def)
  if(IIR1_ARCH STREQUAL "aarch64")
    iir1_windows_arm64_link(${name})
    set(folder arm64-win)
  else()
    target_link_options(${name} PRIVATE -static-libgcc -static -Wl,--no-undefined)
    set(folder x86_64-win)
  endif()

  set(single ${CMAKE_BINARY_DIR}/modules)
  set(bundle ${IIR1_BUNDLES_DIR}/${name}.vst3)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".vst3"
    RUNTIME_OUTPUT_DIRECTORY ${single}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/import-libraries
    IIR1_BUNDLE_DIR ${bundle})
  iir1_link_hardening(${name})
  iir1_split_debug(${name} windows)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/${folder} ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${bundle}/Contents/${folder}/
    VERBATIM)

  # Both forms: the bundle folder, which current hosts prefer, and the
  # older single file. Copy the content of one of the two folders into
  # %COMMONPROGRAMFILES%\VST3. The single file is x86-64's alone; an arm64
  # build installed into the same prefix adds its folder to the bundles.
  if(NOT shipped)
    return()
  endif()
  install(DIRECTORY ${bundle} DESTINATION vst3 COMPONENT plugins)
  if(folder STREQUAL "x86_64-win")
    install(FILES $<TARGET_FILE:${name}> DESTINATION vst3-single-file COMPONENT plugins)
  endif()
endfunction()
