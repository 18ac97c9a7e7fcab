# SPDX-License-Identifier: MIT
# Linking an arm64 Windows module with no C runtime (Debian has none for
# arm64 Windows): -nostdlib, DllMain as the entry, against import libraries
# made here by llvm-dlltool from packaging/windows/arm64/*.def, which name
# exactly the KERNEL32 and msvcrt functions the module calls. A call to
# anything else is an undefined symbol and fails the link; a static
# constructor, which nothing here would run, fails the check of the link
# map (cmake/check_link_map.cmake).

# iir1_arm64_import_libraries(out DEF...): the import library of each
# .def file, made at build time; out gets their paths.
function(iir1_arm64_import_libraries out)
  set(IIR1_ARM64_IMPORT_DIR ${CMAKE_BINARY_DIR}/import-libraries-arm64)
  set(libraries)
  foreach(def ${ARGN})
    get_filename_component(base ${def} NAME_WE)
    set(library ${IIR1_ARM64_IMPORT_DIR}/lib${base}.a)
    if(NOT TARGET iir1_arm64_import_${base})
      add_custom_command(OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${IIR1_ARM64_IMPORT_DIR}
        COMMAND ${IIR1_LLVM_DLLTOOL} -m arm64 -d ${def} -l ${library}
        DEPENDS ${def}
        COMMENT "Import library ${base} for arm64"
        VERBATIM)
      add_custom_target(iir1_arm64_import_${base} DEPENDS ${library})
    endif()
    list(APPEND libraries ${library})
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# iir1_arm64_no_runtime_link(target ENTRY DEF...): the link of a module or
# program against nothing but the given import libraries.
function(iir1_arm64_no_runtime_link target entry)
  iir1_arm64_import_libraries(libraries ${ARGN})
  foreach(def ${ARGN})
    get_filename_component(base ${def} NAME_WE)
    add_dependencies(${target} iir1_arm64_import_${base})
  endforeach()
  set(map ${CMAKE_BINARY_DIR}/link-maps/${target}.map)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link-maps)
  target_link_options(${target} PRIVATE -nostdlib -Wl,--entry,${entry} -Wl,--no-undefined -Wl,-Map=${map})
  target_link_libraries(${target} PRIVATE ${libraries})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${libraries})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${PROJECT_SOURCE_DIR}/cmake/check_link_map.cmake
    VERBATIM)
endfunction()

function(iir1_windows_arm64_link name)
  set(defs ${PROJECT_SOURCE_DIR}/packaging/windows/arm64/kernel32.def
           ${PROJECT_SOURCE_DIR}/packaging/windows/arm64/msvcrt.def)
  iir1_arm64_no_runtime_link(${name} DllMain ${defs})
endfunction()
