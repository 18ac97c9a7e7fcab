# The golden-output program as a macOS bundle that exports main, for the
# tests beside the cross-built modules: the test host's Mach-O loader runs
# it (testhost/macho_run) and its output must be the committed one.
add_library(golden_bundle MODULE ${CMAKE_CURRENT_LIST_DIR}/golden.cpp)
target_link_libraries(golden_bundle PRIVATE engine)
set_target_properties(golden_bundle PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME golden LINKER_LANGUAGE C
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
target_link_options(golden_bundle PRIVATE -Wl,-exported_symbol,_main -Wl,-undefined,error)
