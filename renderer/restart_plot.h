// SPDX-License-Identifier: MIT
// What an automated change does, drawn: a swept render's waveform around a
// block boundary where the lane sends a change, over the same signal with
// that block's setting held. At the boundary the swept filter restarts
// from rest, which is heard as a click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace renderer {

struct RestartPlot {
    std::string title;
    double sampleRate = 48000;
    int64_t first = 0;         // the sample the waveforms start at
    int64_t boundary = 0;      // the block boundary marked
    std::vector<float> swept;  // from first on
    std::vector<float> held;   // the same samples with the setting held
    std::string heldLabel;     // "cutoff held at 221 Hz"
};

// Writes STEM.csv (sample, swept, held) and STEM.png and STEM.svg drawn
// from it with gnuplot, time in milliseconds along, the amplitude (full
// scale 1) up. False with the reason in *error.
bool writeRestartPlot(const RestartPlot& plot, const std::string& stem, std::string* error);

}  // namespace renderer
