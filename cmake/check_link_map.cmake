# SPDX-License-Identifier: MIT
# cmake -DMAP=FILE -P check_link_map.cmake: fails when lld's link map of an
# arm64 Windows file with no C runtime shows an input section that only a
# C runtime would act on: static constructors or destructors (.ctors,
# .dtors, .CRT$X*), thread-local data (.tls) or a stack probe (__chkstk).
file(STRINGS ${MAP} lines REGEX "(\\.ctors|\\.dtors|\\.CRT\\$X|\\.tls|__chkstk)")
if(lines)
  list(JOIN lines "\n" shown)
  message(FATAL_ERROR "${MAP}: the file needs a C runtime that it is linked without:\n${shown}")
endif()
