# SPDX-License-Identifier: MIT
# cmake -DCXX=clang++-19 -DDLLTOOL=llvm-dlltool-19 -DDEFS=a.def;b.def
#       -DSOURCE_DIR=tests/windows_arm64 -DCHECK=cmake/check_link_map.cmake
#       -DWORK=folder -P link_guards_test.cmake
# The two guards of an arm64 module's link, tried on a stand-in
# (guard_probe.cpp) linked as the module is: a call to a function that the
# .def files do not name fails the link, a static constructor fails the
# check of the link map; the stand-in without either passes both.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(libraries)
foreach(def ${DEFS})
  get_filename_component(base ${def} NAME_WE)
  execute_process(COMMAND ${DLLTOOL} -m arm64 -d ${def} -l ${WORK}/lib${base}.a RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-dlltool failed on ${def}")
  endif()
  list(APPEND libraries ${WORK}/lib${base}.a)
endforeach()
set(target --target=aarch64-w64-windows-gnu -isystem /usr/share/mingw-w64/include -O2 -fno-exceptions -fno-rtti)
execute_process(COMMAND ${CXX} ${target} -c ${SOURCE_DIR}/guard_value.cpp -o ${WORK}/value.o RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "guard_value.cpp does not compile")
endif()

# probe(case DEFINE link_ok check_ok): compile, link, read the map.
function(probe case define want_link want_check)
  set(map ${WORK}/${case}.map)
  execute_process(COMMAND ${CXX} ${target} ${define} -c ${SOURCE_DIR}/guard_probe.cpp -o ${WORK}/${case}.o
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${case}: guard_probe.cpp does not compile")
  endif()
  execute_process(COMMAND ${CXX} --target=aarch64-w64-windows-gnu -fuse-ld=lld -shared -nostdlib
                          -Wl,--entry,DllMain -Wl,--no-undefined -Wl,-Map=${map}
                          ${WORK}/${case}.o ${WORK}/value.o ${libraries} -o ${WORK}/${case}.dll
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(linked NO)
  if(rc EQUAL 0)
    set(linked YES)
  endif()
  if(NOT linked STREQUAL want_link)
    message(FATAL_ERROR "${case}: linked ${linked}, expected ${want_link}:\n${err}")
  endif()
  if(NOT linked)
    message(STATUS "${case}: the link is refused: ${err}")
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${CHECK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(passed NO)
  if(rc EQUAL 0)
    set(passed YES)
  endif()
  if(NOT passed STREQUAL want_check)
    message(FATAL_ERROR "${case}: the link map check passed ${passed}, expected ${want_check}:\n${err}")
  endif()
  message(STATUS "${case}: linked, the map check passed ${passed} ${err}")
endfunction()

probe(plain "" YES YES)
probe(constructor -DPROBE_CONSTRUCTOR YES NO)
probe(import -DPROBE_IMPORT NO NO)
