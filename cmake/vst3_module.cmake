# SPDX-License-Identifier: MIT
include(${CMAKE_CURRENT_LIST_DIR}/module_info.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/factory_presets.cmake)

# iir1_add_module(edition): the plug-in module kx_example_<edition>_iir1,
# packaged the way hosts on the target system expect it.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/module_windows.cmake)
elseif(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/module_macos.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/module_linux.cmake)
endif()

function(iir1_add_module edition)
  set(name kx_example_${edition}_iir1)
  # A Mach-O bundle on macOS (what a .vst3 executable is), a shared
  # library (.so, .dll) elsewhere.
  if(APPLE)
    add_library(${name} MODULE ${IIR1_VST3_SOURCES})
  else()
    add_library(${name} SHARED ${IIR1_VST3_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3 ${PROJECT_SOURCE_DIR}/vst3/entry
    ${IIR1_GENERATED_DIR}/editions/${edition} ${IIR1_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE engine params)
  iir1_module_code(${name})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C)
  iir1_platform_module(${name} ${edition})
  iir1_module_info(${name})
  iir1_factory_presets(${name})
endfunction()
