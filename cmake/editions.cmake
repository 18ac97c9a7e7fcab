# SPDX-License-Identifier: MIT
# The editions, read from editions/editions.json (the one list of them):
# IIR1_EDITIONS, their names in the list's order, and for each name N
# IIR1_EDITION_N_PRODUCT, _CONTROLLER, _PROCESSOR_CID and _CONTROLLER_CID
# (four words each) and _EXPORTS. Writes what follows from the list into
# IIR1_GENERATED_DIR: each edition's header (editions/N/edition.h), the
# tests' table of all of them (edition_list.h), the names one a line
# (editions.txt, for the scripts), the installer's lines for them
# (editions.nsh) and the Debian package's sentence about them
# (editions-debian.txt).
set(IIR1_EDITIONS_FILE ${PROJECT_SOURCE_DIR}/editions/editions.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${IIR1_EDITIONS_FILE})
file(READ ${IIR1_EDITIONS_FILE} iir1_editions_json)

# The texts go into C string literals as they are.
function(iir1_edition_text out index key)
  string(JSON text GET "${iir1_editions_json}" editions ${index} ${key})
  if(text MATCHES "[\"\\\\]" OR text STREQUAL "")
    message(FATAL_ERROR "editions.json: edition ${index}: ${key} is empty or holds a quote or backslash")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(iir1_edition_words out index key)
  set(words)
  string(JSON count LENGTH "${iir1_editions_json}" editions ${index} ${key})
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "editions.json: edition ${index}: ${key} needs four words")
  endif()
  foreach(w RANGE 3)
    string(JSON word GET "${iir1_editions_json}" editions ${index} ${key} ${w})
    string(LENGTH "${word}" digits)
    if(NOT word MATCHES "^[0-9A-Fa-f]+$" OR NOT digits EQUAL 8)
      message(FATAL_ERROR "editions.json: edition ${index}: ${key} word ${w} is not eight hex digits")
    endif()
    list(APPEND words ${word})
  endforeach()
  set(${out} ${words} PARENT_SCOPE)
endfunction()

set(IIR1_EDITIONS)
string(JSON iir1_edition_count LENGTH "${iir1_editions_json}" editions)
math(EXPR iir1_last_edition "${iir1_edition_count} - 1")
foreach(i RANGE ${iir1_last_edition})
  string(JSON name GET "${iir1_editions_json}" editions ${i} name)
  if(NOT name MATCHES "^[a-z][a-z0-9]*$" OR name IN_LIST IIR1_EDITIONS)
    message(FATAL_ERROR "editions.json: edition ${i}: the name '${name}' is not lower-case letters and digits, or is taken")
  endif()
  list(APPEND IIR1_EDITIONS ${name})
  iir1_edition_text(IIR1_EDITION_${name}_PRODUCT ${i} product)
  iir1_edition_text(IIR1_EDITION_${name}_CONTROLLER ${i} controller)
  iir1_edition_words(IIR1_EDITION_${name}_PROCESSOR_CID ${i} processorClassId)
  iir1_edition_words(IIR1_EDITION_${name}_CONTROLLER_CID ${i} controllerClassId)
  set(exports)
  string(JSON count LENGTH "${iir1_editions_json}" editions ${i} extraExports)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(e RANGE ${last})
      string(JSON symbol GET "${iir1_editions_json}" editions ${i} extraExports ${e})
      list(APPEND exports ${symbol})
    endforeach()
  endif()
  set(IIR1_EDITION_${name}_EXPORTS ${exports})
endforeach()

# uidMake(0x..., 0x..., 0x..., 0x...) of four words.
function(iir1_uid_make out words)
  list(JOIN words ", 0x" joined)
  set(${out} "uidMake(0x${joined})" PARENT_SCOPE)
endfunction()

# The edition's own header, for the module's factory and components.
foreach(name ${IIR1_EDITIONS})
  iir1_uid_make(processor "${IIR1_EDITION_${name}_PROCESSOR_CID}")
  iir1_uid_make(controller "${IIR1_EDITION_${name}_CONTROLLER_CID}")
  set(product "${IIR1_EDITION_${name}_PRODUCT}")
  set(controllerName "${IIR1_EDITION_${name}_CONTROLLER}")
  file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions/${name}/edition.h CONTENT
"// Identity of the ${name} edition: names and class identifiers. Written
// by cmake/editions.cmake from editions/editions.json.
#pragma once

#include \"vst3_uid.h\"

#define EDITION_PRODUCT_NAME \"${product}\"
#define EDITION_CONTROLLER_NAME \"${controllerName}\"
#define EDITION_PRODUCT_NAME_W u\"${product}\"
#define EDITION_CONTROLLER_NAME_W u\"${controllerName}\"

inline constexpr Uid dataPluginCID = ${processor};
inline constexpr Uid dataControllerCID = ${controller};
")
endforeach()

# Each edition's export lists: the Linux version script and the macOS
# symbol list, its entry points and its extra exports. The Windows DLLs
# export only what packaging/windows/module.def lists.
foreach(name ${IIR1_EDITIONS})
  set(extra "")
  set(extra_mac "")
  set(also "")
  foreach(symbol ${IIR1_EDITION_${name}_EXPORTS})
    string(APPEND extra "    ${symbol};\n")
    string(APPEND extra_mac "_${symbol}\n")
    set(also " and ${IIR1_EDITION_${name}_EXPORTS}")
  endforeach()
  file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions/${name}/exports.map CONTENT
"/* Exports of the ${name} module: its entry points${also}. */
{
  global:
    GetPluginFactory;
    ModuleEntry;
    ModuleExit;
${extra}  local:
    *;
};
")
  file(CONFIGURE OUTPUT ${IIR1_GENERATED_DIR}/editions/${name}/exports.exp CONTENT
"_GetPluginFactory
_bundleEntry
_bundleExit
${extra_mac}")
endforeach()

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
