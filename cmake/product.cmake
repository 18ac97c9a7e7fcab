# SPDX-License-Identifier: MIT
# A product's data, beside its editions: read and written into headers and
# export lists for the VST3 layer.
#
# iir1_read_editions(prefix file): the editions of an editions.json:
#   ${prefix}_EDITIONS, their names in the list's order, and for each name N
#   ${prefix}_EDITION_N_PRODUCT, _CONTROLLER, _PROCESSOR_CID and
#   _CONTROLLER_CID (four words each) and _EXPORTS.
# iir1_write_edition_files(prefix dir): for each edition N of prefix,
#   dir/editions/N/edition.h (its names and class identifiers),
#   exports.map (Linux) and exports.exp (macOS); and all of them in
#   dir/product/product_editions.h, for the tests.
# iir1_write_product_header(file dir): dir/product/product.h from a product.json
#   (vendor, subcategories, SDK version texts, bus names and arrangement).

# The texts go into C string literals as they are.
function(iir1_json_text out json what)
  string(JSON text GET "${json}" ${ARGN})
  if(text MATCHES "[\"\\\\]" OR text STREQUAL "")
    message(FATAL_ERROR "${what}: ${ARGN} is empty or holds a quote or backslash")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(iir1_edition_words out json file index key)
  set(words)
  string(JSON count LENGTH "${json}" editions ${index} ${key})
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "${file}: edition ${index}: ${key} needs four words")
  endif()
  foreach(w RANGE 3)
    string(JSON word GET "${json}" editions ${index} ${key} ${w})
    string(LENGTH "${word}" digits)
    if(NOT word MATCHES "^[0-9A-Fa-f]+$" OR NOT digits EQUAL 8)
      message(FATAL_ERROR "${file}: edition ${index}: ${key} word ${w} is not eight hex digits")
    endif()
    list(APPEND words ${word})
  endforeach()
  set(${out} ${words} PARENT_SCOPE)
endfunction()

function(iir1_read_editions prefix file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} json)
  set(names)
  string(JSON count LENGTH "${json}" editions)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" editions ${i} name)
    if(NOT name MATCHES "^[a-z][a-z0-9]*$" OR name IN_LIST names)
      message(FATAL_ERROR "${file}: edition ${i}: the name '${name}' is not lower-case letters and digits, or is taken")
    endif()
    list(APPEND names ${name})
    set(var ${prefix}_EDITION_${name})
    iir1_json_text(text "${json}" ${file} editions ${i} product)
    set(${var}_PRODUCT "${text}" PARENT_SCOPE)
    iir1_json_text(text "${json}" ${file} editions ${i} controller)
    set(${var}_CONTROLLER "${text}" PARENT_SCOPE)
    iir1_edition_words(words "${json}" ${file} ${i} processorClassId)
    set(${var}_PROCESSOR_CID ${words} PARENT_SCOPE)
    iir1_edition_words(words "${json}" ${file} ${i} controllerClassId)
    set(${var}_CONTROLLER_CID ${words} PARENT_SCOPE)
    set(exports)
    string(JSON count LENGTH "${json}" editions ${i} extraExports)
    if(count GREATER 0)
      math(EXPR last_export "${count} - 1")
      foreach(e RANGE ${last_export})
        string(JSON symbol GET "${json}" editions ${i} extraExports ${e})
        list(APPEND exports ${symbol})
      endforeach()
    endif()
    set(${var}_EXPORTS ${exports} PARENT_SCOPE)
  endforeach()
  set(${prefix}_EDITIONS ${names} PARENT_SCOPE)
endfunction()

# uidMake(0x..., 0x..., 0x..., 0x...) of four words.
function(iir1_uid_make out words)
  list(JOIN words ", 0x" joined)
  set(${out} "uidMake(0x${joined})" PARENT_SCOPE)
endfunction()

function(iir1_write_edition_files prefix dir)
  set(rows "")
  foreach(name ${${prefix}_EDITIONS})
    set(var ${prefix}_EDITION_${name})
    iir1_uid_make(processor "${${var}_PROCESSOR_CID}")
    iir1_uid_make(controller "${${var}_CONTROLLER_CID}")
    string(APPEND rows "    {\"${name}\", \"${${var}_PRODUCT}\", \"${${var}_CONTROLLER}\",\n"
                       "     ${processor},\n     ${controller}},\n")
  endforeach()
  # Every edition in one table, for the tests that go through the layer.
  file(CONFIGURE OUTPUT ${dir}/product/product_editions.h CONTENT
"// The product's editions, in the order of its editions.json. Written by
// cmake/product.cmake.
#pragma once

#include \"vst3_uid.h\"

struct ProductEdition {
    const char* name;
    const char* product;
    const char* controller;
    Uid processorCid;
    Uid controllerCid;
};

inline constexpr ProductEdition productEditions[] = {
${rows}};
")
  foreach(name ${${prefix}_EDITIONS})
    set(var ${prefix}_EDITION_${name})
    iir1_uid_make(processor "${${var}_PROCESSOR_CID}")
    iir1_uid_make(controller "${${var}_CONTROLLER_CID}")
    set(product "${${var}_PRODUCT}")
    set(controllerName "${${var}_CONTROLLER}")
    # The edition's own header, for the module's factory and components.
    file(CONFIGURE OUTPUT ${dir}/editions/${name}/edition.h CONTENT
"// Identity of the ${name} edition: names and class identifiers. Written
// by cmake/product.cmake from the product's editions.json.
#pragma once

#include \"vst3_uid.h\"

#define EDITION_PRODUCT_NAME \"${product}\"
#define EDITION_CONTROLLER_NAME \"${controllerName}\"
#define EDITION_PRODUCT_NAME_W u\"${product}\"
#define EDITION_CONTROLLER_NAME_W u\"${controllerName}\"

inline constexpr Uid dataPluginCID = ${processor};
inline constexpr Uid dataControllerCID = ${controller};
")
    # Its export lists: the Linux version script and the macOS symbol list,
    # its entry points and its extra exports. The Windows DLLs export only
    # what packaging/windows/module.def lists.
    set(extra "")
    set(extra_mac "")
    set(also "")
    foreach(symbol ${${var}_EXPORTS})
      string(APPEND extra "    ${symbol};\n")
      string(APPEND extra_mac "_${symbol}\n")
      set(also " and ${${var}_EXPORTS}")
    endforeach()
    file(CONFIGURE OUTPUT ${dir}/editions/${name}/exports.map CONTENT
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
    file(CONFIGURE OUTPUT ${dir}/editions/${name}/exports.exp CONTENT
"_GetPluginFactory
_bundleEntry
_bundleExit
${extra_mac}")
  endforeach()
endfunction()

function(iir1_write_product_header file dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} json)
  foreach(key vendor url email subCategories sdkVersion sdkVersionShort)
    iir1_json_text(${key} "${json}" ${file} ${key})
  endforeach()
  iir1_json_text(input "${json}" ${file} buses input)
  iir1_json_text(output "${json}" ${file} buses output)
  iir1_json_text(arrangement "${json}" ${file} buses arrangement)
  # The layer's engine calls carry one channel each way.
  if(NOT arrangement STREQUAL "mono")
    message(FATAL_ERROR "${file}: buses arrangement: the VST3 layer carries one channel each way (mono)")
  endif()
  file(CONFIGURE OUTPUT ${dir}/product/product.h CONTENT
"// The product's facts for the VST3 layer. Written by cmake/product.cmake
// from ${file}.
#pragma once

#define PRODUCT_VENDOR_NAME \"${vendor}\"
#define PRODUCT_VENDOR_URL \"${url}\"
#define PRODUCT_VENDOR_EMAIL \"${email}\"
#define PRODUCT_SUBCATEGORIES \"${subCategories}\"
#define PRODUCT_SDK_VERSION \"${sdkVersion}\"
#define PRODUCT_SDK_VERSION_W u\"${sdkVersionShort}\"
#define PRODUCT_INPUT_BUS_NAME_W u\"${input}\"
#define PRODUCT_OUTPUT_BUS_NAME_W u\"${output}\"
#define PRODUCT_SPEAKER_ARRANGEMENT kSpeakerM
#define PRODUCT_BUS_CHANNELS 1
")
endfunction()
