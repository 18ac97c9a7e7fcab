# SPDX-License-Identifier: MIT
# The macOS modules cross-built beside a Linux build (IIR1_MACOS_CROSS):
# the project configured once more for each macOS architecture, with clang
# and ld64.lld (cmake/toolchain-macos-cross.cmake) and without tests, the
# way the native macos preset builds it on a Mac; then each Mach-O file
# joined from the two links into one universal file by llvm-lipo, which
# copies both slices as they are (the arm64 slice's linker signature stays
# valid). This Linux build's tests load the universal bundles through the
# test host's Mach-O loader, which takes the slice for its processor; the
# imported targets below stand for the modules wherever the tests name them.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/macos_bundle_files.cmake)

find_program(IIR1_LIPO NAMES llvm-lipo llvm-lipo-14)
if(NOT IIR1_LIPO)
  message(FATAL_ERROR "The macOS cross build needs llvm-lipo for its universal files (Debian: llvm)")
endif()

set(IIR1_MACOS_BUILD_DIR ${CMAKE_BINARY_DIR}/macos)
set(IIR1_MACOS_ARCHITECTURES x86_64 arm64)

# Each architecture's build makes these Mach-O files, at the same places
# under its own folder; the universal ones lie there under IIR1_MACOS_BUILD_DIR.
set(macho_files)
foreach(edition ${IIR1_EDITIONS})
  set(name kx_example_${edition}_iir1)
  list(APPEND macho_files bundles/${name}.vst3/Contents/MacOS/${name})
endforeach()
set(IIR1_MACOS_GOLDEN ${IIR1_MACOS_BUILD_DIR}/programs/golden)
set(IIR1_MACOS_LOCK_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/iir1_lock_probe)
set(IIR1_MACOS_ENTRY_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/entry_probe_mac.vst3/Contents/MacOS/entry_probe_mac)
set(IIR1_MACOS_CREATION_PROBE ${IIR1_MACOS_BUILD_DIR}/probes/creation_probe.vst3/Contents/MacOS/creation_probe)
# The test programs built as bundles, for this build's tests only.
if(IIR1_WITH_TESTS)
  foreach(program ${IIR1_MACOS_GOLDEN} ${IIR1_MACOS_LOCK_PROBE} ${IIR1_MACOS_ENTRY_PROBE} ${IIR1_MACOS_CREATION_PROBE})
    file(RELATIVE_PATH file ${IIR1_MACOS_BUILD_DIR} ${program})
    list(APPEND macho_files ${file})
  endforeach()
endif()

set(arch_builds)
foreach(arch ${IIR1_MACOS_ARCHITECTURES})
  iir1_macos_minimum(${arch} minimum)
  set(byproducts)
  foreach(file ${macho_files})
    list(APPEND byproducts ${IIR1_MACOS_BUILD_DIR}/${arch}/${file})
  endforeach()
  ExternalProject_Add(macos_modules_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${IIR1_MACOS_BUILD_DIR}/${arch}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-macos-cross.cmake
      -DCMAKE_OSX_ARCHITECTURES=${arch}
      -DCMAKE_OSX_DEPLOYMENT_TARGET=${minimum}
      -DIIR1_MACOS_ARM64_DEPLOYMENT_TARGET=${IIR1_MACOS_ARM64_DEPLOYMENT_TARGET}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DIIR1_BUILD_TESTS=OFF -DIIR1_BUILD_BENCHMARKS=OFF -DIIR1_DAW_TESTS=OFF
      -DIIR1_MACOS_TEST_BUNDLES=${IIR1_WITH_TESTS}
      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      -DIIR1_SHIP_MODULES=${IIR1_SHIP_MODULES}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND "")
  list(APPEND arch_builds macos_modules_${arch})
endforeach()

# Joined at every build, after both architectures' builds; an unchanged
# universal file keeps its time, so nothing after it runs again.
set(universal_files)
foreach(file ${macho_files})
  list(APPEND universal_files ${IIR1_MACOS_BUILD_DIR}/${file})
endforeach()
string(REPLACE ";" "|" file_list "${macho_files}")
string(REPLACE ";" "|" arch_list "${IIR1_MACOS_ARCHITECTURES}")
add_custom_target(macos_modules ALL
  COMMAND ${CMAKE_COMMAND} -DLIPO=${IIR1_LIPO} -DDIR=${IIR1_MACOS_BUILD_DIR} -DARCHITECTURES=${arch_list}
          -DFILES=${file_list} -P ${CMAKE_CURRENT_LIST_DIR}/join_slices.cmake
  BYPRODUCTS ${universal_files}
  COMMENT "Joining the x86_64 and arm64 slices into universal files"
  VERBATIM)
add_dependencies(macos_modules ${arch_builds})

# The universal bundles: the joined executable, Info.plist with each
# slice's minimum, PkgInfo, and Contents/Resources/moduleinfo.json, which
# iir1_moduleinfo writes as the native macOS build does, reading the module
# through the Mach-O loader (the test host of this build loads Mach-O files).
set(IIR1_VST3_INSTALL_DIR "Library/Audio/Plug-Ins/VST3" CACHE STRING
    "Folder that receives the .vst3 bundles: relative to the prefix, or absolute")
include(${CMAKE_CURRENT_LIST_DIR}/module_info.cmake)
foreach(edition ${IIR1_EDITIONS})
  set(name kx_example_${edition}_iir1)
  set(bundle ${IIR1_MACOS_BUILD_DIR}/bundles/${name}.vst3)
  iir1_macos_bundle_files(${name} ${bundle}/Contents ARCHITECTURES ${IIR1_MACOS_ARCHITECTURES})
  file(MAKE_DIRECTORY ${bundle}/Contents/Resources)
  add_library(${name} MODULE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${bundle}/Contents/MacOS/${name}
    IIR1_BUNDLE_DIR ${bundle})
  add_dependencies(${name} macos_modules)
  iir1_module_info(${name})
  install(DIRECTORY ${bundle} DESTINATION ${IIR1_VST3_INSTALL_DIR} COMPONENT plugins USE_SOURCE_PERMISSIONS)
endforeach()
