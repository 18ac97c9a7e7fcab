# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and requires both forms of each
# module there: the bundle (with Contents/Resources/moduleinfo.json) and the single file,
# each byte for byte the built DLL.
#   cmake -DBUILD=<build dir> -DPREFIX=<scratch dir> -DMODULES=<dll;dll> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component plugins
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(dll ${MODULES})
  get_filename_component(file ${dll} NAME)
  get_filename_component(name ${dll} NAME_WE)
  set(bundle ${PREFIX}/vst3/${name}.vst3)
  foreach(copy ${bundle}/Contents/x86_64-win/${file} ${PREFIX}/vst3-single-file/${file})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dll} ${copy} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${copy} is missing or differs from ${dll}")
    endif()
  endforeach()
  if(NOT IS_DIRECTORY ${bundle}/Contents/Resources)
    message(FATAL_ERROR "${bundle}/Contents/Resources is missing")
  endif()
  set(info Contents/Resources/moduleinfo.json)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILD}/bundles/${name}.vst3/${info} ${bundle}/${info}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${bundle}/${info} is missing or differs from the built one")
  endif()
  message(STATUS "installed both forms of ${name}")
endforeach()
