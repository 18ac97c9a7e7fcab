// Rendering: interleaved frames through one effect instance per channel,
// as a DAW runs a mono plug-in on each channel of a multichannel track.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "effect.h"
#include "levels.h"

namespace renderer {

class ChannelRack {
public:
    // One instance per channel at this rate and largest block; null on failure.
    static std::unique_ptr<ChannelRack> create(const Effect& effect, int channels, double sampleRate,
                                               int block, const std::vector<Setting>& settings,
                                               std::string* error);
    // Filters frames (at most the block size) of interleaved samples in
    // place. False with the reason in *error.
    bool process(float* interleaved, int frames, std::string* error);

private:
    std::vector<std::unique_ptr<EffectInstance>> instances_;
    std::vector<float> channel_;
};

// What a render measured, for the summary.
struct RenderReport {
    int64_t frames = 0;
    int channels = 0;
    double sampleRate = 0;
    std::string format;
    Levels input, output;
    int64_t clipped = 0;  // output samples beyond full scale in an integer format
    double seconds = 0;   // wall-clock time taken
};

// Prints the summary: duration, levels, speed.
void printSummary(const std::string& from, const std::string& to, const RenderReport& r);

// Renders the file IN into OUT (through a temporary file beside it). On
// failure returns false and says why; OUT is then as it was.
bool renderFile(const Effect& effect, const std::vector<Setting>& settings, int block, const std::string& in,
                const std::string& out, RenderReport* report, std::string* error);

}  // namespace renderer
