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

# The VST3 layer: the same sources for every product and edition.
set(IIR1_VST3_SOURCES
  ${PROJECT_SOURCE_DIR}/vst3/factory.cpp
  ${PROJECT_SOURCE_DIR}/vst3/processor_object.cpp
  ${PROJECT_SOURCE_DIR}/vst3/processor_component.cpp
  ${PROJECT_SOURCE_DIR}/vst3/processor_audio.cpp
  ${PROJECT_SOURCE_DIR}/vst3/processor_params.cpp
  ${PROJECT_SOURCE_DIR}/vst3/processor_state.cpp
  ${PROJECT_SOURCE_DIR}/vst3/state_format.cpp
  ${PROJECT_SOURCE_DIR}/vst3/state_read.cpp
  ${PROJECT_SOURCE_DIR}/vst3/sync_lock.cpp
  ${PROJECT_SOURCE_DIR}/vst3/controller_object.cpp
  ${PROJECT_SOURCE_DIR}/vst3/controller.cpp)

# iir1_add_product(MODULE_NAME pattern ENGINE target PARAMETER_LIST target
#                  EDITIONS file PRODUCT file [GENERATED dir]
#                  [NOT_SHIPPED] [FACTORY_PRESETS]):
# one plug-in module per edition of the EDITIONS file (an editions.json),
# named by MODULE_NAME with <edition> replaced by the edition's name, from
# the VST3 layer's sources, the engine library ENGINE (its plugin.h
# declares what vst3/engine_calls.h asks), the parameter list
# PARAMETER_LIST (an interface target with the product's parameter_list.h;
# its tables are made by iir1_add_params unless made already) and the
# product's facts PRODUCT (a product.json). The edition headers, export
# lists and product.h go into GENERATED (default: a folder of the calling
# one's build folder). A NOT_SHIPPED product has no install rule;
# FACTORY_PRESETS writes the modules' factory presets.
function(iir1_add_product)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NOT_SHIPPED;FACTORY_PRESETS"
                        "MODULE_NAME;ENGINE;PARAMETER_LIST;EDITIONS;PRODUCT;GENERATED" "")
  if(NOT arg_MODULE_NAME MATCHES "<edition>")
    message(FATAL_ERROR "iir1_add_product: MODULE_NAME '${arg_MODULE_NAME}' needs <edition>")
  endif()
  if(NOT arg_GENERATED)
    set(arg_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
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
  foreach(edition ${product_EDITIONS})
    string(REPLACE "<edition>" "${edition}" name "${arg_MODULE_NAME}")
    iir1_add_module(${name} ${arg_GENERATED} ${arg_GENERATED}/editions/${edition} ${arg_ENGINE} ${params}
                    ${shipped})
    if(arg_FACTORY_PRESETS)
      iir1_factory_presets(${name})
    endif()
  endforeach()
endfunction()

# iir1_add_module(name generated edition engine params shipped): one module.
function(iir1_add_module name generated edition engine params shipped)
  # A Mach-O bundle on macOS (what a .vst3 executable is), a shared
  # library (.so, .dll) elsewhere.
  if(APPLE)
    add_library(${name} MODULE ${IIR1_VST3_SOURCES})
  else()
    add_library(${name} SHARED ${IIR1_VST3_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/abi ${PROJECT_SOURCE_DIR}/vst3 ${PROJECT_SOURCE_DIR}/vst3/entry
    ${edition} ${generated} ${IIR1_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE ${engine} ${params})
  iir1_module_code(${name})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C)
  iir1_platform_module(${name} ${edition} ${shipped})
  iir1_module_info(${name})
endfunction()
