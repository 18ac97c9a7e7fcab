// SPDX-License-Identifier: MIT
// The processor's saved state: one little-endian 32-bit float per
// parameter, the plain values in the list's order (cutoff, input
// coefficient, lowpass coefficient: 12 bytes), no header. The controller
// reads the same bytes.
#pragma once

#include "parameters.h"
#include "vst3.h"

inline constexpr int64 stateSize = 4 * parameterCount;

// The values of a state. False, with values undefined, when any is a NaN.
bool stateDecode(const uint8* bytes, float values[parameterCount]);
void stateEncode(const float values[parameterCount], uint8* bytes);

// Reads a whole stream and decodes the state in it. False when the stream
// cannot be read, is shorter than a state (or longer, unless acceptLonger;
// then only its first bytes count), or holds a NaN. The buffer the read
// took is always given back.
bool stateReadValues(IBStream* stream, bool acceptLonger, float values[parameterCount]);
