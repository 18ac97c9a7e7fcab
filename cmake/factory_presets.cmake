# SPDX-License-Identifier: MIT
# iir1_factory_presets(target): once the module `target` is linked, the
# program iir1_factory_presets (tools/presets) loads it and writes its
# factory presets into build/<preset>/presets/VENDOR/PLUGIN/*.vstpreset,
# the layout of the preset folders hosts read; `cmake --install` copies
# that folder into IIR1_VST3_PRESET_INSTALL_DIR. The files are the same for
# every system, so the Linux build's serve the other systems' packages.
set(IIR1_VST3_PRESET_INSTALL_DIR "share/vst3/presets" CACHE STRING
    "Folder that receives the factory presets (VENDOR/PLUGIN/*.vstpreset)")
set(IIR1_PRESETS_DIR ${CMAKE_BINARY_DIR}/presets CACHE INTERNAL "Where the build writes the factory presets")

function(iir1_factory_presets target)
  if(WIN32 OR APPLE OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_presets.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND iir1_factory_presets $<TARGET_FILE:${target}> ${IIR1_PRESETS_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} iir1_factory_presets
    COMMENT "Writing the factory presets of ${target}"
    VERBATIM)
  add_custom_target(${target}_presets ALL DEPENDS ${stamp})
  set_property(GLOBAL APPEND PROPERTY IIR1_PRESET_TARGETS ${target}_presets)
endfunction()

# The folder whole, once, after every module's presets were written.
if(NOT (WIN32 OR APPLE OR CMAKE_CROSSCOMPILING))
  install(DIRECTORY ${IIR1_PRESETS_DIR}/ DESTINATION ${IIR1_VST3_PRESET_INSTALL_DIR} COMPONENT plugins)
endif()
