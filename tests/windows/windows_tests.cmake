# SPDX-License-Identifier: MIT
# Tests of the cross-built DLLs; the Windows programs run under Wine
# (the toolchain's emulator), the table check on Linux.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

foreach(edition ${IIR1_EDITIONS})
  set(module kx_example_${edition}_iir1)
  add_test(NAME windows_dll_tables_${edition}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_dll_tables.py
            ${CMAKE_OBJDUMP} $<TARGET_FILE:${module}>
            ${CMAKE_BINARY_DIR}/bundles/${module}.vst3/Contents/x86_64-win/${module}.vst3)
endforeach()

# The test host cross-built for Windows, loading each DLL with LoadLibrary.
iir1_module_suite(windows_module_tests SOURCES module_test.cpp pe_symbols.cpp PLATFORMS windows
  DISCOVERY DISCOVERY_TIMEOUT 60)

# The install step lays out both forms of every module.
set(windows_modules)
foreach(edition ${IIR1_EDITIONS})
  list(APPEND windows_modules $<TARGET_FILE:kx_example_${edition}_iir1>)
endforeach()
add_test(NAME windows_install
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install
          "-DMODULES=${windows_modules}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)

# The module session of the older-system test, built for Windows: its
# output with these DLLs is what the arm64 DLLs must print
# (tests/windows_arm64, the windows-arm64 preset).
add_executable(windows_module_session ${PROJECT_SOURCE_DIR}/tests/older_system/module_session.cpp)
target_include_directories(windows_module_session PRIVATE
  ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/parameter_list ${PROJECT_SOURCE_DIR}/parameter_schema)
target_compile_options(windows_module_session PRIVATE -fno-exceptions -fno-rtti)
target_link_options(windows_module_session PRIVATE -static-libgcc -static)
set_target_properties(windows_module_session PROPERTIES OUTPUT_NAME module_session LINKER_LANGUAGE C
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)

# The same for the arrangements, automation and float modes
# (tests/windows_arm64/module_rules.cpp).
add_executable(windows_module_rules ${PROJECT_SOURCE_DIR}/tests/windows_arm64/module_rules.cpp)
target_include_directories(windows_module_rules PRIVATE ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/arch
  ${PROJECT_SOURCE_DIR}/parameter_list ${PROJECT_SOURCE_DIR}/parameter_schema ${PROJECT_SOURCE_DIR}/tests/older_system)
target_compile_options(windows_module_rules PRIVATE -fno-exceptions -fno-rtti)
target_link_options(windows_module_rules PRIVATE -static-libgcc -static)
set_target_properties(windows_module_rules PROPERTIES OUTPUT_NAME module_rules LINKER_LANGUAGE C
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)

# Wine stays out of the user's home: run-under-wine.sh makes a new prefix
# and runs iir1_moduleinfo there with a new, empty home, which must stay so.
list(GET IIR1_EDITIONS 0 wine_home_edition)
add_test(NAME windows_wine_leaves_home_untouched
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_home_test.py
          ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${CMAKE_CURRENT_BINARY_DIR}/wine-home-scratch
          $<TARGET_FILE:iir1_moduleinfo> $<TARGET_FILE:kx_example_${wine_home_edition}_iir1>
          kx_example_${wine_home_edition}_iir1 ${CMAKE_CURRENT_BINARY_DIR}/wine-home-scratch/moduleinfo.json)
# It makes a prefix of its own (seconds): started first, it ends with the rest.
set_tests_properties(windows_wine_leaves_home_untouched PROPERTIES TIMEOUT 300 COST 1000)

# A start that Wine's closing server drops is made again, and only such a
# start (run-under-wine.sh with a stand-in for Wine).
add_test(NAME windows_wine_start_retry
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_start_retry_test.py
          ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${CMAKE_CURRENT_BINARY_DIR}/wine-retry-scratch)
