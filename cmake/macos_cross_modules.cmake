# The macOS modules cross-built beside a Linux build (IIR1_MACOS_CROSS):
# the project configured once more, for macOS, with clang and ld64.lld
# (cmake/toolchain-macos-cross.cmake) and without tests, the way the
# native macos preset builds it on a Mac. This Linux build's tests then
# load the Mach-O bundles through the test host's Mach-O loader; the
# imported targets below stand for the modules wherever the tests name them.
include(ExternalProject)

if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is not set (the presets set it)")
endif()

set(IIR1_MACOS_BUILD_DIR ${CMAKE_BINARY_DIR}/macos)
set(byproducts)
foreach(edition fx fxpp)
  set(name kx_example_${edition}_iir1)
  set(bundle ${IIR1_MACOS_BUILD_DIR}/bundles/${name}.vst3)
  list(APPEND byproducts ${bundle}/Contents/MacOS/${name})
endforeach()
set(IIR1_MACOS_GOLDEN ${IIR1_MACOS_BUILD_DIR}/programs/golden)
set(IIR1_MACOS_LOCK_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/iir1_lock_probe)
set(IIR1_MACOS_ENTRY_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/entry_probe_mac.vst3/Contents/MacOS/entry_probe_mac)
set(IIR1_MACOS_CREATION_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/creation_probe.vst3/Contents/MacOS/creation_probe)
list(APPEND byproducts ${IIR1_MACOS_GOLDEN} ${IIR1_MACOS_LOCK_PROBE} ${IIR1_MACOS_ENTRY_PROBE}
     ${IIR1_MACOS_CREATION_PROBE})

ExternalProject_Add(macos_modules
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${IIR1_MACOS_BUILD_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-macos-cross.cmake
    -DCMAKE_OSX_DEPLOYMENT_TARGET=${CMAKE_OSX_DEPLOYMENT_TARGET}
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF -DIIR1_DAW_TESTS=OFF -DIIR1_MACOS_TEST_BUNDLES=ON
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${byproducts}
  INSTALL_COMMAND "")

# Each bundle's Contents/Resources/moduleinfo.json is written as the
# native macOS build writes it, here with iir1_moduleinfo reading the
# module through the Mach-O loader (the test host of this build loads
# Mach-O files).
include(${CMAKE_CURRENT_LIST_DIR}/module_info.cmake)
foreach(edition fx fxpp)
  set(name kx_example_${edition}_iir1)
  set(bundle ${IIR1_MACOS_BUILD_DIR}/bundles/${name}.vst3)
  add_library(${name} MODULE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${bundle}/Contents/MacOS/${name}
    IIR1_BUNDLE_DIR ${bundle})
  add_dependencies(${name} macos_modules)
  iir1_module_info(${name})
endforeach()
