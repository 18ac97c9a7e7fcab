# iir1_macos_bundle_files(name contents): writes Info.plist and PkgInfo of
# the macOS module `name` into the bundle folder `contents`. The minimum
# macOS version is the build's CMAKE_OSX_DEPLOYMENT_TARGET (set by the
# presets), the same that the linker writes into the load commands.
set(IIR1_MACOS_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/../packaging/macos)

function(iir1_macos_bundle_files name contents)
  set(IIR1_BUNDLE_EXECUTABLE ${name})
  set(IIR1_BUNDLE_IDENTIFIER com.velmorin.${name})
  set(IIR1_BUNDLE_VERSION ${PROJECT_VERSION})
  if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
    message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is not set: it is the bundle's minimum macOS version")
  endif()
  set(IIR1_BUNDLE_MINIMUM_SYSTEM ${CMAKE_OSX_DEPLOYMENT_TARGET})
  configure_file(${IIR1_MACOS_PACKAGING}/Info.plist.in ${contents}/Info.plist @ONLY)
  configure_file(${IIR1_MACOS_PACKAGING}/PkgInfo ${contents}/PkgInfo COPYONLY)
endfunction()
