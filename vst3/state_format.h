// The processor's saved state: three little-endian 32-bit floats, the
// plain values in data-index order (cutoff, input coefficient, lowpass
// coefficient); 12 bytes, no header. The controller reads the same bytes.
#pragma once

#include "parameters.h"
#include "vst3.h"

inline constexpr int64 stateSize = 4 * parameterCount;

// The values of a state. False, with values undefined, when any is a NaN.
bool stateDecode(const uint8* bytes, float values[parameterCount]);
void stateEncode(const float values[parameterCount], uint8* bytes);
