# SPDX-License-Identifier: MIT
# iir1_macos_bundle_files(name contents [ARCHITECTURES arch...]): writes
# Info.plist and PkgInfo of the macOS module `name` into the bundle folder
# `contents`. The minimum macOS versions are the ones the linker writes
# into each slice's load commands: CMAKE_OSX_DEPLOYMENT_TARGET for x86_64
# and IIR1_MACOS_ARM64_DEPLOYMENT_TARGET (the first macOS on Apple
# Silicon, 11.0) for arm64, both set by the presets; LSMinimumSystemVersion
# is the lowest of them. ARCHITECTURES defaults to CMAKE_OSX_ARCHITECTURES.
set(IIR1_MACOS_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/../packaging/macos)

# iir1_macos_minimum(arch variable): the minimum macOS version of a slice.
function(iir1_macos_minimum arch variable)
  if(arch STREQUAL "x86_64")
    set(minimum ${CMAKE_OSX_DEPLOYMENT_TARGET})
  elseif(arch STREQUAL "arm64")
    set(minimum ${IIR1_MACOS_ARM64_DEPLOYMENT_TARGET})
  else()
    message(FATAL_ERROR "macOS bundles are for x86_64 and arm64, not ${arch}")
  endif()
  if(NOT minimum)
    message(FATAL_ERROR "No minimum macOS version for ${arch}: CMAKE_OSX_DEPLOYMENT_TARGET and "
                        "IIR1_MACOS_ARM64_DEPLOYMENT_TARGET are set by the presets")
  endif()
  set(${variable} ${minimum} PARENT_SCOPE)
endfunction()

function(iir1_macos_bundle_files name contents)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARCHITECTURES")
  if(NOT arg_ARCHITECTURES)
    set(arg_ARCHITECTURES ${CMAKE_OSX_ARCHITECTURES})
  endif()
  set(IIR1_BUNDLE_EXECUTABLE ${name})
  set(IIR1_BUNDLE_IDENTIFIER com.velmorin.${name})
  set(IIR1_BUNDLE_VERSION ${PROJECT_VERSION})
  set(IIR1_BUNDLE_MINIMUM_SYSTEM)
  set(IIR1_BUNDLE_MINIMUM_BY_ARCHITECTURE)
  foreach(arch ${arg_ARCHITECTURES})
    iir1_macos_minimum(${arch} minimum)
    if(NOT IIR1_BUNDLE_MINIMUM_SYSTEM OR minimum VERSION_LESS IIR1_BUNDLE_MINIMUM_SYSTEM)
      set(IIR1_BUNDLE_MINIMUM_SYSTEM ${minimum})
    endif()
    string(APPEND IIR1_BUNDLE_MINIMUM_BY_ARCHITECTURE "\t\t<key>${arch}</key>\n\t\t<string>${minimum}</string>\n")
  endforeach()
  configure_file(${IIR1_MACOS_PACKAGING}/Info.plist.in ${contents}/Info.plist @ONLY)
  configure_file(${IIR1_MACOS_PACKAGING}/PkgInfo ${contents}/PkgInfo COPYONLY)
endfunction()
