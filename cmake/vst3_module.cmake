# iir1_add_module(edition): the plug-in module kx_example_<edition>_iir1.
function(iir1_add_module edition)
  set(name kx_example_${edition}_iir1)
  add_library(${name} SHARED ${IIR1_VST3_SOURCES})
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3 ${PROJECT_SOURCE_DIR}/editions/${edition})
  target_link_libraries(${name} PRIVATE engine params)
  iir1_module_code(${name})
  set(bundle ${CMAKE_BINARY_DIR}/bundles/${name}.vst3)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" LINKER_LANGUAGE C
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources)
endfunction()
