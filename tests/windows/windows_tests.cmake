# Tests of the cross-built DLLs; the Windows programs run under Wine
# (the toolchain's emulator), the table check on Linux.

# Test programs carry their C++ runtime inside: Wine needs no MinGW DLLs.
foreach(t windows_check windows_module_path_test)
  target_link_options(${t} PUBLIC -static)
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

foreach(edition fx fxpp)
  set(module kx_example_${edition}_iir1)
  add_test(NAME windows_dll_tables_${edition}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_dll_tables.py
            ${CMAKE_OBJDUMP} $<TARGET_FILE:${module}>
            ${CMAKE_BINARY_DIR}/bundles/${module}.vst3/Contents/x86_64-win/${module}.vst3)
endforeach()

# The test host cross-built for Windows, loading each DLL with LoadLibrary.
add_executable(windows_module_test module_test.cpp pe_symbols.cpp)
target_link_libraries(windows_module_test PRIVATE windows_check iir1_modules_native engine)
target_link_options(windows_module_test PRIVATE -static)
add_test(NAME windows_modules COMMAND windows_module_test)

# The install step lays out both forms of both modules.
add_test(NAME windows_install
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install
          "-DMODULES=$<TARGET_FILE:kx_example_fx_iir1>;$<TARGET_FILE:kx_example_fxpp_iir1>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)
