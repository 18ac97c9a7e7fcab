// SPDX-License-Identifier: MIT
// --automate NAME=TIME:VALUE,...: a parameter's automation lane, turned
// into queue points per block the way a host's lane is: the lane's value
// at the block's first sample at offset 0, each breakpoint inside the
// block at its own offset, and the value at the block's last sample at
// that offset; of these, as a host sends a change only when the value
// changes, only the points whose plain value differs from the one sent
// last. Between breakpoints the normalized value moves in a straight
// line; before the first and after the last it holds.
#pragma once

#include <cstdint>
#include <functional>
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

// The lane's points for one block of n samples starting at frame start,
// each of them whether or not it changes the value.
std::vector<testhost::ScriptedPoint> blockPoints(const Lane& lane, double sampleRate, int64_t start, int32 n);

// Keeps what a lane has sent: the points of a block that change the
// plain value (toPlain converts as the controller does), the first one
// always.
class LaneSender {
public:
    std::vector<testhost::ScriptedPoint> changes(const std::vector<testhost::ScriptedPoint>& points,
                                                 const std::function<double(double)>& toPlain);

private:
    bool sent_ = false;
    double lastPlain_ = 0;
};

}  // namespace renderer
