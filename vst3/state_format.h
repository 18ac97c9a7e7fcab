// SPDX-License-Identifier: MIT
// The processor's saved state: one little-endian 32-bit float per
// parameter (4 bytes per parameter), the plain values in the list's
// order, no header. The controller reads the same bytes.
#pragma once

#include "parameters.h"
#include "vst3.h"

inline constexpr int64 stateSize = 4 * parameterCount;

// The values of a state. False, with values undefined, when any is a NaN.
bool stateDecode(const uint8* bytes, float values[parameterCount]);
void stateEncode(const float values[parameterCount], uint8* bytes);

// What reading a state from a stream came to: its values, or why not.
enum class StateReadResult : uint8 {
    read,        // the values are the state's
    badStream,   // seek, tell or a read failed, the stream ended early, or no memory for it
    wrongSize,   // shorter than a state (or longer, unless acceptLonger)
    notANumber,  // a value is a NaN (the infinities are values: they are clamped)
};

// Reads a whole stream and decodes the state in it; with acceptLonger
// only its first stateSize bytes count. Values are undefined unless the
// result is read. The buffer the read took is always given back.
StateReadResult stateReadValues(IBStream* stream, bool acceptLonger, float values[parameterCount]);
