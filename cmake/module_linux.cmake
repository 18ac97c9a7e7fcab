# Linux: NAME.vst3/Contents/x86_64-linux/NAME.so, with Contents/Resources.
function(iir1_platform_module name edition)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/vst3/entry/entry_posix.cpp
                                 ${PROJECT_SOURCE_DIR}/vst3/entry/x_asprintf.cpp)
  set(bundle ${CMAKE_BINARY_DIR}/bundles/${name}.vst3)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources)
endfunction()
