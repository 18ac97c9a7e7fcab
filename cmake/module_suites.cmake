# SPDX-License-Identifier: MIT
# The test suites that go through a module file, built once per set of
# module files: the native modules, and any other format the build can
# load here (the Windows DLLs in the MinGW build, run under Wine).
#
# A set names the platform whose expectations apply (linux, windows or
# macos: byte order of identifiers, values of result codes), the test
# host library that loads its files, and each edition's module file and
# bundle folder. A suite reads them through tests/support
# (module_paths.h, target_platform.h).

# iir1_add_module_set(<set> PLATFORM <linux|windows|macos> HOST <library>
#                     MODULES <file>... BUNDLES <folder>...
#                     [TEST_PREFIX <prefix>] [DEPENDS <targets>...])
# MODULES and BUNDLES have one entry per edition, in the order of
# IIR1_EDITIONS (editions/editions.json).
# Paths may be generator expressions. The first set added is the native
# one; the suites of any other set are named <suite>_<set>, and their
# tests get TEST_PREFIX (default "<set>.") so that the names stay apart.
function(iir1_add_module_set set)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PLATFORM;HOST;TEST_PREFIX" "MODULES;BUNDLES;DEPENDS")
  if(NOT arg_PLATFORM MATCHES "^(linux|windows|macos)$")
    message(FATAL_ERROR "module set ${set}: PLATFORM must be linux, windows or macos")
  endif()
  set(target iir1_modules_${set})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/tests/support)
  string(TOUPPER ${arg_PLATFORM} platform)
  list(LENGTH IIR1_EDITIONS editions)
  list(LENGTH arg_MODULES modules)
  list(LENGTH arg_BUNDLES bundles)
  if(NOT modules EQUAL editions OR NOT bundles EQUAL editions)
    message(FATAL_ERROR "module set ${set}: one module file and one bundle per edition (${IIR1_EDITIONS})")
  endif()
  # The set's files, one row per edition, in a header of its own.
  set(rows "")
  foreach(name file bundle IN ZIP_LISTS IIR1_EDITIONS arg_MODULES arg_BUNDLES)
    string(APPEND rows "    {\"${name}\", \"${file}\", \"${bundle}\"},\n")
  endforeach()
  set(header_dir ${CMAKE_BINARY_DIR}/module_sets/${set})
  file(GENERATE OUTPUT ${header_dir}/module_files.h CONTENT
"// The module files of the set ${set}, one per edition in the order of
// editions/editions.json; written by cmake/module_suites.cmake.
#pragma once

inline constexpr ModuleFile moduleFiles[] = {
${rows}};
")
  target_include_directories(${target} INTERFACE ${header_dir} ${IIR1_GENERATED_DIR})
  target_compile_definitions(${target} INTERFACE
    IIR1_TARGET_${platform} IIR1_LINUX_BUNDLE_FOLDER="${IIR1_LINUX_BUNDLE_FOLDER}")
  # product_version: the version the factory must report is the project's.
  target_link_libraries(${target} INTERFACE ${arg_HOST} product_version parameter_list)
  if(arg_DEPENDS)
    # Linking the set builds its modules before the suite that loads them.
    add_dependencies(${target} ${arg_DEPENDS})
  endif()

  get_property(sets GLOBAL PROPERTY IIR1_MODULE_SETS)
  if(NOT sets)
    set(arg_TEST_PREFIX "")
    set(suffix "")
  else()
    if(NOT DEFINED arg_TEST_PREFIX)
      set(arg_TEST_PREFIX "${set}.")
    endif()
    set(suffix "_${set}")
  endif()
  set_property(GLOBAL APPEND PROPERTY IIR1_MODULE_SETS ${set})
  set_property(GLOBAL PROPERTY IIR1_MODULE_SET_${set}_PLATFORM ${arg_PLATFORM})
  set_property(GLOBAL PROPERTY IIR1_MODULE_SET_${set}_PREFIX "${arg_TEST_PREFIX}")
  set_property(GLOBAL PROPERTY IIR1_MODULE_SET_${set}_SUFFIX "${suffix}")
endfunction()

# iir1_add_native_module_set(): the set "native" of this build's own
# modules (with IIR1_MACOS_CROSS, the cross-built Mach-O bundles), loaded
# by the test host; made by whichever part of the build asks first.
function(iir1_add_native_module_set)
  if(TARGET iir1_modules_native)
    return()
  endif()
  if(WIN32)
    set(platform windows)
  elseif(APPLE OR IIR1_MACOS_CROSS)
    set(platform macos)
  else()
    set(platform linux)
  endif()
  set(files)
  set(bundles)
  set(targets)
  foreach(edition ${IIR1_EDITIONS})
    set(name kx_example_${edition}_iir1)
    list(APPEND files $<TARGET_FILE:${name}>)
    list(APPEND bundles $<TARGET_PROPERTY:${name},IIR1_BUNDLE_DIR>)
    list(APPEND targets ${name})
  endforeach()
  iir1_add_module_set(native PLATFORM ${platform} HOST host
    MODULES ${files} BUNDLES ${bundles} DEPENDS ${targets})
endfunction()

# iir1_module_suite(<name> SOURCES <files>... [LIBRARIES <libraries>...]
#                   [PLATFORMS <platform>...] [DISCOVERY <gtest_discover_tests options>...])
# One GoogleTest program per module set (of the listed platforms only,
# when PLATFORMS is given), each linked with its set and run over that
# set's files. The program's target names are appended to the variable
# <name>_TARGETS in the caller's scope, for further settings.
function(iir1_module_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;PLATFORMS;DISCOVERY")
  get_property(sets GLOBAL PROPERTY IIR1_MODULE_SETS)
  set(targets)
  foreach(set ${sets})
    get_property(platform GLOBAL PROPERTY IIR1_MODULE_SET_${set}_PLATFORM)
    get_property(prefix GLOBAL PROPERTY IIR1_MODULE_SET_${set}_PREFIX)
    get_property(suffix GLOBAL PROPERTY IIR1_MODULE_SET_${set}_SUFFIX)
    if(arg_PLATFORMS AND NOT platform IN_LIST arg_PLATFORMS)
      continue()
    endif()
    set(target ${name}${suffix})
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE iir1_modules_${set} ${arg_LIBRARIES} GTest::gtest_main)
    if(prefix)
      gtest_discover_tests(${target} TEST_PREFIX "${prefix}" ${arg_DISCOVERY})
    else()
      gtest_discover_tests(${target} ${arg_DISCOVERY})
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(${name}_TARGETS ${targets} PARENT_SCOPE)
endfunction()
