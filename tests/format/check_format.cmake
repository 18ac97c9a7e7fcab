# SPDX-License-Identifier: MIT
# Fails on any difference between a C or C++ file of the tree and what
# clang-format 14 makes of it with the project's .clang-format, naming each
# file and line; build folders are not the tree's.
# CLANG_FORMAT: the program; SOURCE_DIR: the tree; BINARY_DIR: this build.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format-14 is not installed (Debian: clang-format-14); the format check needs it")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT version MATCHES "version 14\\.")
  message(FATAL_ERROR "${CLANG_FORMAT} is not clang-format 14 (${version}); other versions format differently")
endif()
# The top level's folders but the build folders, each searched whole.
file(RELATIVE_PATH binary ${SOURCE_DIR} ${BINARY_DIR})
string(REGEX REPLACE "/.*" "" binaryTop "${binary}")
file(GLOB files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.cpp
     ${SOURCE_DIR}/*.h)
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(top ${tops})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^(build|\\..*)$" OR top STREQUAL binaryTop)
    continue()
  endif()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.c
       ${SOURCE_DIR}/${top}/*.cpp ${SOURCE_DIR}/${top}/*.h)
  list(APPEND files ${found})
endforeach()
list(LENGTH files count)
if(count LESS 100)
  message(FATAL_ERROR "found only ${count} C and C++ files under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${out}\nThese lines differ from the project's .clang-format: format the files with "
                      "'clang-format-14 -i FILE' (or only the changed lines: git clang-format-14).")
endif()
message(STATUS "${count} C and C++ files as .clang-format writes them")
