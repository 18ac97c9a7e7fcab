# macOS: bundle NAME.vst3 with Contents/MacOS/NAME, Info.plist, PkgInfo.
function(iir1_platform_module name edition)
  message(FATAL_ERROR "macOS modules are not built yet")
endfunction()
