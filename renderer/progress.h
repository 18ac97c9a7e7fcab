// SPDX-License-Identifier: MIT
// A progress bar on the terminal for renders that take a while: drawn on
// standard error only when it is a terminal, and only once a render has
// run for a quarter of a second, so short files show nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace renderer {

class Progress {
public:
    // total: frames expected (0 or less when the length is unknown).
    // enabled: false keeps it quiet even on a terminal (--quiet).
    Progress(int64_t totalFrames, double sampleRate, bool enabled = true);
    ~Progress();
    void update(int64_t doneFrames);
    // Clears the bar's line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    double rate_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_, lastDraw_;
};

}  // namespace renderer
