# SPDX-License-Identifier: MIT
# iir1_module_info(target): once the module `target` is linked, the
# program iir1_moduleinfo (tools/moduleinfo) loads it and writes
# Contents/Resources/moduleinfo.json into its bundle, which hosts read to
# list the plug-in without loading it. Written again whenever the module
# or the program changes; part of every build of all, and copied by the
# bundle's install.
#
# A cross build that cannot run what it builds (the macOS modules beside
# a Linux build) writes none; the Linux build beside it calls this for the
# imported targets that stand for those modules (macos_cross_modules.cmake).
function(iir1_module_info target)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  get_target_property(bundle ${target} IIR1_BUNDLE_DIR)
  set(json ${bundle}/Contents/Resources/moduleinfo.json)
  add_custom_command(OUTPUT ${json}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources
    COMMAND iir1_moduleinfo $<TARGET_FILE:${target}> ${target} ${json}
    DEPENDS ${target} iir1_moduleinfo
    COMMENT "Writing ${target}.vst3/Contents/Resources/moduleinfo.json"
    VERBATIM)
  add_custom_target(${target}_moduleinfo ALL DEPENDS ${json})
endfunction()
