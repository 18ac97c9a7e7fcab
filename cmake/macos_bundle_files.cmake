# iir1_macos_bundle_files(name contents): writes Info.plist and PkgInfo of
# the macOS module `name` into the bundle folder `contents`.
set(IIR1_MACOS_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/../packaging/macos)

function(iir1_macos_bundle_files name contents)
  set(IIR1_BUNDLE_EXECUTABLE ${name})
  set(IIR1_BUNDLE_IDENTIFIER com.velmorin.${name})
  set(IIR1_BUNDLE_VERSION ${PROJECT_VERSION})
  configure_file(${IIR1_MACOS_PACKAGING}/Info.plist.in ${contents}/Info.plist @ONLY)
  configure_file(${IIR1_MACOS_PACKAGING}/PkgInfo ${contents}/PkgInfo COPYONLY)
endfunction()
