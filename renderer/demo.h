// The embedded demo: the test signal rendered with pass-through, a lowpass
// and a highpass at 1 kHz, three WAV files and one plot of the three
// responses.
#pragma once

#include <string>

#include "effect.h"

namespace renderer {

// Writes DIR/passthrough.wav, DIR/lowpass-1kHz.wav, DIR/highpass-1kHz.wav
// and DIR/responses.{csv,png,svg}, creating DIR if needed. The effect must
// have our filter's parameters.
bool runDemo(const Effect& effect, int block, double sampleRate, const std::string& dir, std::string* error);

}  // namespace renderer
