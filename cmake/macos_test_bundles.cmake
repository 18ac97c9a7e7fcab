# Test programs built as macOS bundles, for the tests beside the
# cross-built modules (IIR1_MACOS_TEST_BUNDLES, set by that build): the
# test host's Mach-O loader runs them there.

# The golden-output program, exporting main: testhost/macho_run runs it
# and its output must be the committed one.
add_library(golden_bundle MODULE ${PROJECT_SOURCE_DIR}/tools/golden/golden.cpp)
target_link_libraries(golden_bundle PRIVATE engine)
set_target_properties(golden_bundle PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME golden LINKER_LANGUAGE C
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
target_link_options(golden_bundle PRIVATE -Wl,-exported_symbol,_main -Wl,-undefined,error)

# The lock probe of the concurrency tests: the fx module's sources, also
# counting the audio thread's missed lock tries, with the fx exports and
# the counter.
get_target_property(probe_sources kx_example_fx_iir1 SOURCES)
get_target_property(probe_includes kx_example_fx_iir1 INCLUDE_DIRECTORIES)
add_library(iir1_lock_probe MODULE ${probe_sources})
target_include_directories(iir1_lock_probe PRIVATE ${probe_includes})
target_compile_definitions(iir1_lock_probe PRIVATE IIR1_LOCK_PROBE)
target_link_libraries(iir1_lock_probe PRIVATE engine params)
iir1_module_code(iir1_lock_probe)
set(probe_exports ${CMAKE_CURRENT_BINARY_DIR}/lock_probe.exp)
file(READ ${PROJECT_SOURCE_DIR}/packaging/macos/fx.exp fx_exports)
file(WRITE ${probe_exports} "${fx_exports}_iir1LockProbeMisses\n")
set_target_properties(iir1_lock_probe PROPERTIES
  PREFIX "" SUFFIX "" LINKER_LANGUAGE C LINK_DEPENDS ${probe_exports}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
target_link_options(iir1_lock_probe PRIVATE -Wl,-exported_symbols_list,${probe_exports} -Wl,-undefined,error)
