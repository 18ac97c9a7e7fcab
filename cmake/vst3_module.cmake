# SPDX-License-Identifier: MIT
include(${CMAKE_CURRENT_LIST_DIR}/module_info.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/factory_presets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/product.cmake)

# iir1_platform_module(name exports shipped): the module packaged the way
# hosts on the target system expect it.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/module_windows.cmake)
elseif(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/module_macos.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/module_linux.cmake)
endif()

# iir1_add_product(MODULE_NAME pattern ENGINE target PARAMETER_LIST target
#                  EDITIONS file PRODUCT file [GENERATED dir] [BUNDLES dir]
#                  [NOT_SHIPPED] [FACTORY_PRESETS]):
# one plug-in module per edition of the EDITIONS file (an editions.json),
# named by MODULE_NAME with <edition> replaced by the edition's name, from
# the VST3 layer's sources, the engine library ENGINE (its plugin.h
# declares what vst3/engine_calls.h asks), the parameter list
# PARAMETER_LIST (an interface target with the product's parameter_list.h;
# its tables are made by iir1_add_params unless made already) and the
# product's facts PRODUCT (a product.json). The edition headers, export
# lists and product.h go into GENERATED (default: a folder of the calling
# one's build folder), the bundles into BUNDLES (default: the build's
# bundles/). A NOT_SHIPPED product has no install rule; FACTORY_PRESETS
# writes the modules' factory presets. Sets IIR1_PRODUCT_MODULES, the
# modules' targets in the editions' order, in the caller's scope.
function(iir1_add_product)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NOT_SHIPPED;FACTORY_PRESETS"
                        "MODULE_NAME;ENGINE;PARAMETER_LIST;EDITIONS;PRODUCT;GENERATED;BUNDLES" "")
  if(NOT arg_MODULE_NAME MATCHES "<edition>")
    message(FATAL_ERROR "iir1_add_product: MODULE_NAME '${arg_MODULE_NAME}' needs <edition>")
  endif()
  if(NOT arg_GENERATED)
    set(arg_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endif()
  # Read by iir1_platform_module.
  set(IIR1_BUNDLES_DIR ${CMAKE_BINARY_DIR}/bundles)
  if(arg_BUNDLES)
    set(IIR1_BUNDLES_DIR ${arg_BUNDLES})
  endif()
  iir1_read_editions(product ${arg_EDITIONS})
  iir1_write_edition_files(product ${arg_GENERATED})
  iir1_write_product_header(${arg_PRODUCT} ${arg_GENERATED})
  get_target_property(params ${arg_PARAMETER_LIST} IIR1_PARAMS)
  if(NOT params)
    set(params ${arg_PARAMETER_LIST}_params)
    iir1_add_params(${params} ${arg_PARAMETER_LIST})
  endif()
  set(shipped ON)
  if(arg_NOT_SHIPPED)
    set(shipped OFF)
  endif()
  set(modules)
  foreach(edition ${product_EDITIONS})
    string(REPLACE "<edition>" "${edition}" name "${arg_MODULE_NAME}")
    list(APPEND modules ${name})
    iir1_add_module(${name} ${arg_GENERATED} ${arg_GENERATED}/editions/${edition} ${arg_ENGINE} ${params}
                    ${shipped})
    if(arg_FACTORY_PRESETS)
      iir1_factory_presets(${name})
    endif()
  endforeach()
  set(IIR1_PRODUCT_MODULES ${modules} PARENT_SCOPE)
endfunction()

# iir1_add_module(name generated edition engine params shipped): one module
# from the VST3 layer's sources, the same for every product and edition.
function(iir1_add_module name generated edition engine params shipped)
  set(sources)
  foreach(unit factory processor_object processor_component processor_audio processor_params processor_state
               state_format state_read sync_lock controller_object controller)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/vst3/${unit}.cpp)
  endforeach()
  # A Mach-O bundle on macOS (what a .vst3 executable is), a shared
  # library (.so, .dll) elsewhere.
  if(APPLE)
    add_library(${name} MODULE ${sources})
  else()
    add_library(${name} SHARED ${sources})
  endif()
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3 ${PROJECT_SOURCE_DIR}/vst3/entry
    ${edition} ${generated}/product ${IIR1_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE ${engine} ${params} arch_headers)
  iir1_module_code(${name})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C)
  iir1_platform_module(${name} ${edition} ${shipped})
  iir1_module_info(${name})
endfunction()
