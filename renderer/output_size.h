// SPDX-License-Identifier: MIT
// The containers' size rules: how much data a container's 32-bit lengths
// leave room for, and what an output past that becomes (WAV: RF64) or
// whether it is refused, decided before anything is written.
#pragma once

#include <string>

namespace renderer {

// The most data bytes a container's 32-bit lengths give: 4 GiB less room
// for the header; 0 for a container without that limit.
long long containerDataLimit(int major);

// The size rule, for a file (not a stream) of frames (negative: not known
// before writing). A WAV whose data may not fit becomes RF64 (of a length
// not known, libsndfile is then told to write plain WAV where the data
// turns out to fit, SFC_RF64_AUTO_DOWNGRADE); another container whose data
// will not fit is refused. False with the reason.
bool fitToLength(int* format, int channels, long long frames, std::string* error);

// Bytes per sample, and per frame, of the fixed-size encodings, 0 for
// others.
int sampleBytes(int format);
int frameBytes(int format, int channels);

}  // namespace renderer
