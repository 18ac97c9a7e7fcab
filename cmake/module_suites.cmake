# The test suites that go through a module file, built once per set of
# module files: the native modules, and any other format the build can
# load here (the Windows DLLs in the MinGW build, run under Wine).
#
# A set names the platform whose expectations apply (linux, windows or
# macos: byte order of identifiers, values of result codes), the test
# host library that loads its files, and the two editions' module files
# and bundle folders. A suite reads them through tests/support
# (module_paths.h, target_platform.h).

# iir1_add_module_set(<set> PLATFORM <linux|windows|macos> HOST <library>
#                     FX <file> FX_BUNDLE <folder> FXPP <file> FXPP_BUNDLE <folder>
#                     [TEST_PREFIX <prefix>] [DEPENDS <targets>...])
# Paths may be generator expressions. The first set added is the native
# one; the suites of any other set are named <suite>_<set>, and their
# tests get TEST_PREFIX (default "<set>.") so that the names stay apart.
function(iir1_add_module_set set)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PLATFORM;HOST;FX;FX_BUNDLE;FXPP;FXPP_BUNDLE;TEST_PREFIX" "DEPENDS")
  if(NOT arg_PLATFORM MATCHES "^(linux|windows|macos)$")
    message(FATAL_ERROR "module set ${set}: PLATFORM must be linux, windows or macos")
  endif()
  set(target iir1_modules_${set})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/tests/support)
  string(TOUPPER ${arg_PLATFORM} platform)
  target_compile_definitions(${target} INTERFACE
    IIR1_TARGET_${platform}
    IIR1_FX_MODULE="${arg_FX}" IIR1_FX_BUNDLE="${arg_FX_BUNDLE}"
    IIR1_FXPP_MODULE="${arg_FXPP}" IIR1_FXPP_BUNDLE="${arg_FXPP_BUNDLE}"
    IIR1_LINUX_BUNDLE_FOLDER="${IIR1_LINUX_BUNDLE_FOLDER}")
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

# iir1_add_native_module_set(): the set "native" of this build's own two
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
  iir1_add_module_set(native PLATFORM ${platform} HOST testhost
    FX $<TARGET_FILE:kx_example_fx_iir1>
    FX_BUNDLE $<TARGET_PROPERTY:kx_example_fx_iir1,IIR1_BUNDLE_DIR>
    FXPP $<TARGET_FILE:kx_example_fxpp_iir1>
    FXPP_BUNDLE $<TARGET_PROPERTY:kx_example_fxpp_iir1,IIR1_BUNDLE_DIR>
    DEPENDS kx_example_fx_iir1 kx_example_fxpp_iir1)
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
