# SPDX-License-Identifier: MIT
# The lines expected.txt has pinned since before its last section were
# added stay byte for byte: new inputs are appended after them, and these
# change only with a deliberate change of the filter (a new hash, in a
# commit of its own that says why).
# EXPECTED: expected.txt; LINES: how many lines are pinned; SHA256: their hash.
file(STRINGS ${EXPECTED} lines LIMIT_COUNT ${LINES})
list(LENGTH lines count)
if(NOT count EQUAL LINES)
  message(FATAL_ERROR "${EXPECTED} has ${count} lines, fewer than the ${LINES} pinned ones")
endif()
list(JOIN lines "\n" pinned)
string(SHA256 hash "${pinned}\n")
if(NOT hash STREQUAL SHA256)
  message(FATAL_ERROR "the first ${LINES} lines of ${EXPECTED} changed (SHA-256 ${hash}, pinned ${SHA256}): "
                      "the engine's output for the existing sweep is not what projects were rendered with")
endif()
