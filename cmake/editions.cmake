# SPDX-License-Identifier: MIT
# The editions, read from editions/editions.json (the one list of them):
# IIR1_EDITIONS, their names in the list's order, and for each name N
# IIR1_EDITION_N_PRODUCT, _CONTROLLER, _PROCESSOR_CID and _CONTROLLER_CID
# (four words each) and _EXPORTS (cmake/product.cmake). Writes what the
# build of the filter's editions needs beside their modules into
# IIR1_GENERATED_DIR: the tests' table of all of them (edition_list.h),
# the names one a line (editions.txt, for the scripts), the installer's
# lines for them (editions.nsh) and the Debian package's sentence about
# them (editions-debian.txt), and each edition's header and export lists
# (editions/N/, as iir1_add_product writes them).
set(IIR1_EDITIONS_FILE ${PROJECT_SOURCE_DIR}/editions/editions.json)
include(${CMAKE_CURRENT_LIST_DIR}/product.cmake)
iir1_read_editions(IIR1 ${IIR1_EDITIONS_FILE})
# Each edition's header and export lists, also for a build that makes no
# module of its own (beside the cross-built macOS modules, whose tests
# read the export lists); iir1_add_product writes the same files.
iir1_write_edition_files(IIR1 ${IIR1_GENERATED_DIR})

# The tests' table of every edition, in the list's order.
set(rows "")
foreach(name ${IIR1_EDITIONS})
  list(JOIN IIR1_EDITION_${name}_PROCESSOR_CID ", 0x" processor)
  list(JOIN IIR1_EDITION_${name}_CONTROLLER_CID ", 0x" controller)
  set(exports "")
  foreach(symbol ${IIR1_EDITION_${name}_EXPORTS})
    string(APPEND exports "\"${symbol}\", ")
  endforeach()
  string(APPEND rows "    {\"${name}\",\n     {0x${processor}},\n     {0x${controller}},\n"
                     "     \"${IIR1_EDITION_${name}_PRODUCT}\",\n     \"${IIR1_EDITION_${name}_CONTROLLER}\",\n"
                     "     {${exports}nullptr}},\n")
endforeach()
file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/edition_list.h CONTENT
"// Every edition, in the order of editions/editions.json, from which
// cmake/editions.cmake wrote this file. Included by test_constants.h.
#pragma once

inline constexpr EditionRow editionList[] = {
${rows}};
")

# The Windows installer's lines for the bundles (packaging/windows/installer.nsi).
set(install_lines "")
set(remove_lines "")
foreach(name ${IIR1_EDITIONS})
  string(APPEND install_lines "  File /r \"\${STAGE}/kx_example_${name}_iir1.vst3\"\n")
  string(APPEND remove_lines "  RMDir /r \"\${VST3_DIR}\\kx_example_${name}_iir1.vst3\"\n")
endforeach()
file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions.nsh @ONLY CONTENT
"; Every edition's bundle, for the installer; written by cmake/editions.cmake.
!macro InstallEditions
${install_lines}!macroend
!macro RemoveEditions
${remove_lines}!macroend
")

list(JOIN IIR1_EDITIONS "\n" names)
file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions.txt CONTENT "${names}\n")

# The sentence of packaging/debian/velmorin-iir1-vst3.control that names
# the editions (its line " @EDITIONS@"), as Debian writes a description:
# lines of at most 72 characters after a leading space.
function(iir1_debian_editions_sentence out)
  set(names ${IIR1_EDITIONS})
  list(LENGTH names count)
  if(count EQUAL 1)
    set(${out} "This package holds one edition, ${names}." PARENT_SCOPE)
    return()
  endif()
  set(words two three four five six seven eight nine ten eleven twelve)
  if(count LESS_EQUAL 12)
    math(EXPR index "${count} - 2")
    list(GET words ${index} count)
  endif()
  list(POP_BACK names last)
  list(JOIN names ", " names)
  string(CONCAT sentence "This package holds ${count} editions, ${names} and ${last}, which behave "
                "identically and are listed by hosts as ${count} plug-ins.")
  set(${out} "${sentence}" PARENT_SCOPE)
endfunction()

function(iir1_debian_description_lines out text)
  string(REPLACE " " ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word ${words})
    string(LENGTH "${line} ${word}" length)
    if(NOT line STREQUAL "" AND length GREATER 72)
      string(APPEND lines " ${line}\n")
      set(line "${word}")
    elseif(line STREQUAL "")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${lines} ${line}\n" PARENT_SCOPE)
endfunction()

iir1_debian_editions_sentence(sentence)
iir1_debian_description_lines(lines "${sentence}")
file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions-debian.txt CONTENT "${lines}")
