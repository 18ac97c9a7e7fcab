// SPDX-License-Identifier: MIT
// The processor's saved state: one little-endian 32-bit float per
// parameter (4 bytes per parameter), the plain values in the list's
// order, no header. The controller reads the same bytes. Each row of the
// list says in which layout it arrived; a state of an earlier layout is
// the leading values of the rows it holds, and loads with the later rows
// at their defaults.
#pragma once

#include "parameters.h"
#include "vst3.h"

// The newest layout, the one getState writes.
inline constexpr int stateVersion = parameterStateVersion(parameterList);
// The bytes of a layout.
constexpr int64 stateSizeOf(int version) { return 4 * parameterCountInState(parameterList, version); }
inline constexpr int64 stateSize = stateSizeOf(stateVersion);
static_assert(stateSize == 4 * parameterCount);

// The values of a state of count values; the rest are the rows' defaults.
// False, with values undefined, when any is a NaN.
bool stateDecode(const uint8* bytes, int count, float values[parameterCount]);
void stateEncode(const float values[parameterCount], uint8* bytes);

// What reading a state from a stream came to: its values, or why not.
enum class StateReadResult : uint8 {
    read,        // the values are the state's
    badStream,   // seek, tell or a read failed, the stream ended early, or no memory for it
    wrongSize,   // not the size of a layout (shorter than the first, unless acceptLonger)
    notANumber,  // a value is a NaN (the infinities are values: they are clamped)
};

// Reads a whole stream and decodes the state in it: a state of any layout,
// of exactly its size; with acceptLonger the longest layout the stream
// holds, its first bytes. Values are undefined unless the result is read.
// The buffer the read took is always given back.
StateReadResult stateReadValues(IBStream* stream, bool acceptLonger, float values[parameterCount]);
