# Windows: the DLL NAME.vst3, also inside NAME.vst3/Contents/x86_64-win/.
function(iir1_platform_module name edition)
  message(FATAL_ERROR "Windows modules are not built yet")
endfunction()
