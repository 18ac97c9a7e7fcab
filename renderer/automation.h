// SPDX-License-Identifier: MIT
// --automate NAME=TIME:VALUE,...: a parameter's automation lane, turned
// into queue points per block the way a host's lane is: the lane's value
// at the block's first sample at offset 0, each breakpoint inside the
// block at its own offset, and the value at the block's last sample at
// that offset. Between breakpoints the normalized value moves in a
// straight line; before the first and after the last it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parameter_changes.h"
#include "vst3.h"

namespace renderer {

class Effect;

struct Breakpoint {
    double seconds;
    double normalized;
};

struct Lane {
    ParamID id;
    std::vector<Breakpoint> points;  // in time order
};

// Parses "NAME=TIME:VALUE,TIME:VALUE,..." against the effect's parameters
// (times in seconds, ascending; plain values in range). False with the
// reason in *error.
bool parseLane(const Effect& effect, const std::string& text, Lane* out, std::string* error);

// The lane's normalized value at a sample position.
double laneValue(const Lane& lane, double sampleRate, int64_t frame);

// The points of one block of n samples starting at frame start.
std::vector<testhost::ScriptedPoint> blockPoints(const Lane& lane, double sampleRate, int64_t start, int32 n);

}  // namespace renderer
