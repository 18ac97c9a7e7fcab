// SPDX-License-Identifier: MIT
// One effect instance per channel, as a DAW runs a mono plug-in on each
// channel of a multichannel track; the channels filtered side by side on
// up to a given number of threads, each channel's samples in the same
// process calls whatever the number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect.h"
#include "levels.h"
#include "quantizer.h"
#include "work_crew.h"

namespace renderer {

// What is done to the filtered samples of each channel before they are
// interleaved again: rounded to integers of `bits` (0: none) without
// dither, or clipped at full scale (`clip`); the levels taken meanwhile.
struct ChannelFinish {
    int bits = 0;
    bool clip = false;
};

// Levels of one pass, channel by channel merged.
struct ChunkLevels {
    Levels input, output;
    float filteredPeak = 0;  // before rounding or clipping
    int64_t clipped = 0;
};

class ChannelRack {
public:
    // One instance per channel at this rate and largest block, and up to
    // `threads` threads (automation keeps it to one: its values are asked
    // of the controller, which a host calls from one thread). Null on
    // failure.
    static std::unique_ptr<ChannelRack> create(const Effect& effect, int channels, double sampleRate,
                                               int block, const Controls& controls, int threads,
                                               std::string* error);
    // Frames taken at a time: whole blocks, about chunkSamples samples
    // (more where one block of every channel is more).
    static constexpr int chunkSamples = 1 << 17;
    int chunkFrames() const { return chunkFrames_; }
    int threads() const { return crew_ ? crew_->threads() : 1; }

    // Filters frames (at most chunkFrames) of interleaved samples in
    // place, each channel through its instance, and finishes them: into
    // integers (interleaved, as libsndfile's int interface takes them) for
    // finish.bits, else clipped or as they are in `interleaved`. Adds the
    // levels to *levels. False with the reason in *error. planar: the
    // samples and integers are each channel's in a run of chunkFrames
    // instead, left so.
    // inputMeasured: the caller has taken the input's levels (the
    // rack's would be the same), so that the rack does not.
    bool process(float* interleaved, int32_t* integers, int frames, const ChannelFinish& finish,
                 ChunkLevels* levels, std::string* error, bool planar = false, bool inputMeasured = false);

private:
    void filterChannel(int c, float* interleaved, int32_t* integers, int frames, const ChannelFinish& finish,
                       bool planar, bool inputMeasured);
    void interleave(int part, int parts, float* interleaved, int32_t* integers, int frames, bool ints);

    std::vector<std::unique_ptr<EffectInstance>> instances_;
    int chunkFrames_ = 0;
    std::vector<float> planar_;      // chunkFrames per channel
    std::vector<int32_t> integers_;  // the same, rounded
    std::vector<ChunkLevels> levels_;
    std::vector<std::string> errors_;
    std::vector<char> failed_;
    std::unique_ptr<WorkCrew> crew_;
};

}  // namespace renderer
