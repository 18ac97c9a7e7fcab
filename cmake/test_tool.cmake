# SPDX-License-Identifier: MIT
# iir1_find_test_tool(<var> <program> <why>): <var> is the program found on
# the path or, when it is missing, a command that fails with "<program> not
# found: <why>". The tests that run it are registered all the same, so
# that they fail instead of vanishing.
function(iir1_find_test_tool var program why)
  find_program(${var} ${program})
  if(NOT ${var})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/no_${program}.cmake)
    file(WRITE ${script} "message(FATAL_ERROR \"${program} not found: ${why}\")\n")
    set(${var} ${CMAKE_COMMAND} -P ${script} PARENT_SCOPE)
  endif()
endfunction()
