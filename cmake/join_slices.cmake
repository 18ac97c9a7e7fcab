# SPDX-License-Identifier: MIT
# Joins each architecture's Mach-O file into one universal file with
# llvm-lipo, which copies every slice as it is; a universal file whose
# slices have not changed is left alone (and its time with it).
#   cmake -DLIPO=... -DDIR=... -DARCHITECTURES=a|b -DFILES=f|g -P join_slices.cmake
# For FILE in FILES: DIR/ARCH/FILE for each ARCH, joined into DIR/FILE.
string(REPLACE "|" ";" architectures "${ARCHITECTURES}")
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  set(slices)
  foreach(arch ${architectures})
    list(APPEND slices ${DIR}/${arch}/${file})
  endforeach()
  set(universal ${DIR}/${file})
  get_filename_component(folder ${universal} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${LIPO} -create ${slices} -output ${universal}.joined RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-lipo could not join ${slices}")
  endif()
  file(COPY_FILE ${universal}.joined ${universal} ONLY_IF_DIFFERENT)
  file(REMOVE ${universal}.joined)
endforeach()
