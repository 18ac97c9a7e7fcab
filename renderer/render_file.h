// SPDX-License-Identifier: MIT
// Rendering a file: read, filtered channel by channel, written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "channel_rack.h"
#include "effect.h"
#include "levels.h"
#include "output_format.h"

namespace renderer {

// How a file is rendered.
struct RenderSetup {
    Controls controls;
    int block = 512;
    int threads = 1;       // channels filtered side by side
    bool dither = false;   // TPDF dither before rounding to an integer format
    bool inPlace = false;  // OUT may be IN itself
    bool quiet = false;    // no progress bar
    OutputRequest output;  // --format, -b, -e, --bitrate (its path is set from OUT)
    SF_INFO rawInput{};    // raw IN's rate, channels and format; samplerate 0: IN has a header
};

// What a render measured, for the summary.
struct RenderReport {
    int64_t frames = 0;
    int channels = 0;
    double sampleRate = 0;
    std::string format;       // what was written: container, encoding and depth (or bit rate)
    bool integer = false;     // an integer format, which clips
    Levels input, output;     // the output as written: after rounding and clipping
    int64_t clipped = 0;      // output samples that did not fit the format
    double filteredPeak = 0;  // the filter's peak, before rounding and clipping
    double seconds = 0;       // wall-clock time taken
    bool badUsage = false;    // the failure is an option the output cannot honour
};

// Prints the summary (what was written, with what: the lines of applied,
// each ending in a newline; duration, levels, samples clipped, speed) to `to`.
void printSummary(FILE* to, const std::string& from, const std::string& into, const RenderReport& r,
                  const std::string& applied = "");

// Renders the file IN into OUT (through a temporary file beside it; "-"
// for standard input or output). On failure returns false and says why;
// OUT is then as it was. Warnings (a file shorter than its header says,
// samples clipped) go to standard error.
bool renderFile(const Effect& effect, const RenderSetup& setup, const std::string& in, const std::string& out,
                RenderReport* report, std::string* error);

// "iir1-render: warning: WHAT" on standard error.
void warn(const std::string& what);

}  // namespace renderer
