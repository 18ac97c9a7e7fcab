# SPDX-License-Identifier: MIT
# Included by the top-level CMakeLists.txt in the arm64 Windows build only
# (tests/CMakeLists.txt adds every folder with a CMakeLists.txt).
# Tests of the arm64 Windows modules. Their tables are read here with
# llvm-readobj. The programs that load them are built like them, with no
# C runtime (msvcrt.dll and KERNEL32 only), and run under Debian's Wine for
# arm64 in an arm64 Debian 12 root through qemu (wine_arm64.py): the module
# session, whose output must equal the same session's with the x86-64 DLL
# under Wine (the mingw build, IIR1_WINDOWS_X86_64_REFERENCE_BUILD), and
# the golden program, whose output must equal the committed file.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(IIR1_WINDOWS_X86_64_REFERENCE_BUILD "" CACHE PATH
    "The x86-64 Windows build (mingw preset) whose DLLs give the arm64 session's expected output")
set(wine_root ${CMAKE_BINARY_DIR}/wine-arm64/bookworm)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows_arm64)
set(wine_arm64 ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wine_arm64.py ${wine_root})
set(module_defs ${PROJECT_SOURCE_DIR}/packaging/windows/arm64/kernel32.def
                ${PROJECT_SOURCE_DIR}/packaging/windows/arm64/msvcrt.def)
set(program_defs ${CMAKE_CURRENT_LIST_DIR}/kernel32_programs.def ${CMAKE_CURRENT_LIST_DIR}/msvcrt_programs.def)

foreach(edition ${IIR1_EDITIONS})
  set(module kx_example_${edition}_iir1)
  add_test(NAME windows_arm64_dll_tables_${edition}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_arm64_dll_tables.py
            ${IIR1_LLVM_READOBJ} $<TARGET_FILE:${module}> ${module_defs}
            -- ${CMAKE_BINARY_DIR}/bundles/${module}.vst3/Contents/arm64-win/${module}.vst3)
endforeach()

# The link's two guards themselves, on a stand-in for the module.
add_test(NAME windows_arm64_link_guards
  COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DDLLTOOL=${IIR1_LLVM_DLLTOOL} "-DDEFS=${module_defs}"
          -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/check_link_map.cmake
          -DWORK=${CMAKE_BINARY_DIR}/tests/windows_arm64/link_guards
          -P ${CMAKE_CURRENT_LIST_DIR}/link_guards_test.cmake)

# iir1_arm64_program(name SOURCES...): a console program with no C runtime.
function(iir1_arm64_program name)
  add_executable(${name} ${ARGN} ${CMAKE_CURRENT_LIST_DIR}/no_runtime_start.cpp)
  target_compile_definitions(${name} PRIVATE __USE_MINGW_ANSI_STDIO=0)
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -fno-threadsafe-statics)
  target_link_options(${name} PRIVATE -Wl,--subsystem,console)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
  iir1_arm64_no_runtime_link(${name} programStart ${program_defs})
endfunction()

iir1_arm64_program(module_session_arm64 ${PROJECT_SOURCE_DIR}/tests/older_system/module_session.cpp)
target_include_directories(module_session_arm64 PRIVATE
  ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/parameter_list ${PROJECT_SOURCE_DIR}/parameter_schema)
iir1_arm64_program(module_rules_arm64 ${CMAKE_CURRENT_LIST_DIR}/module_rules.cpp)
target_include_directories(module_rules_arm64 PRIVATE ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/arch
  ${PROJECT_SOURCE_DIR}/parameter_list ${PROJECT_SOURCE_DIR}/parameter_schema ${PROJECT_SOURCE_DIR}/tests/older_system)
iir1_arm64_program(cutoff_sweep_arm64 ${PROJECT_SOURCE_DIR}/tests/params/cutoff_sweep_print.cpp)
target_include_directories(cutoff_sweep_arm64 PRIVATE
  ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/parameter_list ${PROJECT_SOURCE_DIR}/parameter_schema
  ${PROJECT_SOURCE_DIR}/tests/older_system)
iir1_arm64_program(golden_arm64 ${PROJECT_SOURCE_DIR}/tools/golden/golden.cpp)
target_link_libraries(golden_arm64 PRIVATE engine)

# The root, made once and kept in the build folder; every test below
# needs it.
add_test(NAME windows_arm64_wine_root COMMAND ${wine_arm64} make)
set_tests_properties(windows_arm64_wine_root PROPERTIES FIXTURES_SETUP wine_arm64_root TIMEOUT 900)

add_test(NAME windows_arm64_golden_output
  COMMAND ${CMAKE_COMMAND} -DGOLDEN=$<TARGET_FILE:golden_arm64>
          "-DEMULATOR=${wine_arm64};run;--bind;${CMAKE_BINARY_DIR};--"
          -DEXPECTED=${PROJECT_SOURCE_DIR}/tools/golden/expected.txt
          -DACTUAL=${CMAKE_BINARY_DIR}/tests/windows_arm64/golden_output.txt
          -P ${PROJECT_SOURCE_DIR}/tools/golden/compare_output.cmake)
set_tests_properties(windows_arm64_golden_output PROPERTIES FIXTURES_REQUIRED wine_arm64_root)

if(NOT IIR1_WINDOWS_X86_64_REFERENCE_BUILD)
  message(FATAL_ERROR "The arm64 session tests compare with an x86-64 Windows build: set "
                      "IIR1_WINDOWS_X86_64_REFERENCE_BUILD (the windows-arm64 preset names build/mingw)")
endif()
set(reference ${IIR1_WINDOWS_X86_64_REFERENCE_BUILD})
# The module session and the rules (arrangements, automation, float
# modes), each against its x86-64 build's text with the x86-64 DLL.
foreach(program session rules)
  foreach(edition ${IIR1_EDITIONS})
    set(module kx_example_${edition}_iir1)
    add_test(NAME windows_arm64_${program}_${edition}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/session_test.py
              ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${CMAKE_BINARY_DIR}/tests/windows_arm64/x86_64-wine-prefix
              ${reference}/programs/module_${program}.exe
              ${reference}/bundles/${module}.vst3/Contents/x86_64-win/${module}.vst3
              ${wine_arm64} run --bind ${CMAKE_BINARY_DIR} --
              $<TARGET_FILE:module_${program}_arm64>
              ${CMAKE_BINARY_DIR}/bundles/${module}.vst3/Contents/arm64-win/${module}.vst3)
    set_tests_properties(windows_arm64_${program}_${edition} PROPERTIES FIXTURES_REQUIRED wine_arm64_root)
  endforeach()
endforeach()

# The cutoff's mapping with msvcrt's exp and log for arm64, against the
# values the test suites of every other build compare with.
foreach(edition ${IIR1_EDITIONS})
  set(module kx_example_${edition}_iir1)
  add_test(NAME windows_arm64_cutoff_sweep_${edition}
    COMMAND ${CMAKE_COMMAND}
            "-DGOLDEN=$<TARGET_FILE:cutoff_sweep_arm64>;${CMAKE_BINARY_DIR}/bundles/${module}.vst3/Contents/arm64-win/${module}.vst3"
            "-DEMULATOR=${wine_arm64};run;--bind;${CMAKE_BINARY_DIR};--"
            -DEXPECTED=${PROJECT_SOURCE_DIR}/tests/params/cutoff_sweep.txt
            -DACTUAL=${CMAKE_BINARY_DIR}/tests/windows_arm64/cutoff_sweep_${edition}.txt
            -P ${PROJECT_SOURCE_DIR}/tools/golden/compare_output.cmake)
  set_tests_properties(windows_arm64_cutoff_sweep_${edition} PROPERTIES FIXTURES_REQUIRED wine_arm64_root)
endforeach()
