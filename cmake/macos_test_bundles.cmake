# SPDX-License-Identifier: MIT
# Test programs built as macOS bundles, for the tests beside the
# cross-built modules (IIR1_MACOS_TEST_BUNDLES, set by that build): the
# test host's Mach-O loader runs them there.

# The golden-output program, exporting main: host/macho_run runs it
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
file(READ ${IIR1_GENERATED_DIR}/editions/fx/exports.exp fx_exports)
file(WRITE ${probe_exports} "${fx_exports}_iir1LockProbeMisses\n")
set_target_properties(iir1_lock_probe PROPERTIES
  PREFIX "" SUFFIX "" LINKER_LANGUAGE C LINK_DEPENDS ${probe_exports}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
target_link_options(iir1_lock_probe PRIVATE -Wl,-exported_symbols_list,${probe_exports} -Wl,-undefined,error)

# The entry probe (macOS entry names) and the creation probe of the module
# tests. Where a Linux link wraps the services with --wrap, here the
# probed code is compiled with each service renamed to its __wrap_ form
# and the probe's __real_ names are the services themselves.
set(wrapped_entry_services dladdr realpath strdup malloc free)
set(wrap_renames)
set(real_renames)
foreach(service ${wrapped_entry_services})
  list(APPEND wrap_renames ${service}=__wrap_${service})
  list(APPEND real_renames __real_${service}=${service})
endforeach()
add_library(entry_probe_code OBJECT
  ${PROJECT_SOURCE_DIR}/vst3/entry/entry_posix.cpp ${PROJECT_SOURCE_DIR}/vst3/entry/x_asprintf.cpp)
target_include_directories(entry_probe_code PRIVATE ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3/entry)
target_compile_definitions(entry_probe_code PRIVATE ${wrap_renames})
iir1_module_code(entry_probe_code)
add_library(entry_probe_mac MODULE ${PROJECT_SOURCE_DIR}/tests/module/entry_probe.cpp)
target_link_libraries(entry_probe_mac PRIVATE entry_probe_code)
target_include_directories(entry_probe_mac PRIVATE ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3/entry)
target_compile_definitions(entry_probe_mac PRIVATE ${real_renames})
iir1_module_code(entry_probe_mac)
set_target_properties(entry_probe_mac PROPERTIES PREFIX "" SUFFIX "" LINKER_LANGUAGE C
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes/entry_probe_mac.vst3/Contents/MacOS)
target_link_options(entry_probe_mac PRIVATE -Wl,-undefined,error)

list(GET IIR1_EDITIONS -1 creation_edition)
get_target_property(creation_sources kx_example_${creation_edition}_iir1 SOURCES)
get_target_property(creation_includes kx_example_${creation_edition}_iir1 INCLUDE_DIRECTORIES)
add_library(creation_probe_code OBJECT ${creation_sources})
target_include_directories(creation_probe_code PRIVATE ${creation_includes}
  $<TARGET_PROPERTY:engine,INTERFACE_INCLUDE_DIRECTORIES> $<TARGET_PROPERTY:params,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(creation_probe_code PRIVATE calloc=__wrap_calloc)
iir1_module_code(creation_probe_code)
add_library(creation_probe MODULE ${PROJECT_SOURCE_DIR}/tests/module/creation_probe.cpp)
target_link_libraries(creation_probe PRIVATE creation_probe_code engine params)
target_compile_definitions(creation_probe PRIVATE __real_calloc=calloc)
iir1_module_code(creation_probe)
set_target_properties(creation_probe PROPERTIES PREFIX "" SUFFIX "" LINKER_LANGUAGE C
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes/creation_probe.vst3/Contents/MacOS)
target_link_options(creation_probe PRIVATE -Wl,-undefined,error)
