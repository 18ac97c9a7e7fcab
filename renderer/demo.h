// SPDX-License-Identifier: MIT
// The embedded demo: the test signal rendered with pass-through, a lowpass
// and a highpass at 1 kHz, and a lowpass whose cutoff sweeps from 200 Hz
// to 8 kHz; four WAV files, one plot of the three fixed responses, and one
// of the sweep's waveform where a change restarts the filter.
#pragma once

#include <string>

#include "effect.h"

namespace renderer {

// Writes DIR/passthrough.wav, DIR/lowpass-1kHz.wav, DIR/highpass-1kHz.wav,
// DIR/sweep-lowpass.wav, DIR/responses.{csv,png,svg} and
// DIR/sweep-restart.{csv,png,svg}, creating DIR if
// needed; quiet: no summaries. The effect must have our filter's parameters.
bool runDemo(const Effect& effect, int block, double sampleRate, const std::string& dir, bool quiet,
             std::string* error);

}  // namespace renderer
