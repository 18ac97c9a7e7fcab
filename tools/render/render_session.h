// SPDX-License-Identifier: MIT
// The call sequence Ardour 7 makes around a mono VST3 effect on a mono
// track, from instantiation to the end of an export.
#pragma once

#include <string>
#include <vector>

namespace render {

// A parameter set from the host side by its index, as a plain value.
struct PlainSetting {
    int index;
    double plain;
};

struct RenderJob {
    std::string modulePath;
    double sampleRate = 48000;
    int blockSize = 1024;                // the engine's cycle
    long long prerollSamples = -1;       // silence before the signal; -1: two seconds
    std::vector<PlainSetting> settings;  // applied in the first cycle
    std::vector<float> signal;           // replaced by the filtered samples
};

// Runs the job; on failure returns false and says why in *error.
bool renderThroughModule(RenderJob& job, std::string* error);

// The normalized value a host sends after rounding the plain value and the
// controller's conversion to float, as Ardour does.
double hostNormalized(double controllerResult);

}  // namespace render
