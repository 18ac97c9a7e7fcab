// SPDX-License-Identifier: MIT
// The demo's test signal: a logarithmic sweep and a burst of white noise,
// the same samples on every run.
#pragma once

#include <vector>

namespace renderer {

// About nine seconds at the rate: a 6 s sweep from 20 Hz to 20 kHz (or
// 0.45 of the rate, if lower) at -6 dBFS, half a second of silence, 2 s of
// white noise at -12 dBFS peak, half a second of silence; 10 ms fades.
std::vector<float> demoSignal(double sampleRate);

}  // namespace renderer
