# SPDX-License-Identifier: MIT
# Runs the golden program and fails unless it prints the reference bytes.
# EMULATOR: how a cross-built program runs here (empty for a native build).
execute_process(COMMAND ${EMULATOR} ${GOLDEN} OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "golden program failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the engine's output differs from ${EXPECTED}; see ${ACTUAL}")
endif()
