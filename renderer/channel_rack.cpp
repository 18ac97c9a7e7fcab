// SPDX-License-Identifier: MIT
// A chunk goes through in two passes: each channel on its own (taken out
// of the frames, filtered, finished, measured), then the frames put back
// together in ranges, so that no two threads write the same cache lines.
#include "channel_rack.h"

#include <algorithm>
#include <cmath>

namespace renderer {

namespace {

// Runs a chunk of audio through one effect instance per channel and sums up what was measured.
// create builds the instances, the scratch buffers and, where more than one thread is of use, a
// crew. process then has filterChannel handle the channels and interleave handle ranges of frames,
// on the crew or in plain loops. During the first pass a channel writes to its own slots for
// levels, error text and failure, so the channels share no result; process merges these slots
// afterwards, in channel order.
int64_t clipAtFullScale(float* samples, int n)
{
    int64_t clipped = 0;
    for (int i = 0; i < n; i++)
        if (std::fabs(samples[i]) > 1.0f) {
            samples[i] = std::copysign(1.0f, samples[i]);
            clipped++;
        }
    return clipped;
}

}  // namespace

std::unique_ptr<ChannelRack> ChannelRack::create(const Effect& effect, int channels, double rate, int block,
                                                 const Controls& controls, int threads, std::string* error)
{
    std::unique_ptr<ChannelRack> rack(new ChannelRack());
    for (int c = 0; c < channels; c++) {
        std::unique_ptr<EffectInstance> instance = effect.instantiate(rate, block, controls, error);
        if (!instance)
            return nullptr;
        rack->instances_.push_back(std::move(instance));
    }
    // The integer division rounds down to whole blocks. Blocks of 512 in stereo give 131072 / 1024
    // = 128 blocks, so 65536 frames; blocks of 65536 in four channels give 0, which max lifts to
    // one block.
    rack->chunkFrames_ = block * std::max(1, chunkSamples / (block * channels));
    // A single channel is filtered directly in the caller's buffers, so the scratch stays empty
    // for it.
    if (channels > 1) {
        rack->planar_.resize((size_t)rack->chunkFrames_ * channels);
        rack->integers_.resize(rack->planar_.size());
    }
    rack->levels_.resize(channels);
    rack->errors_.resize(channels);
    rack->failed_.resize(channels);
    // Threads beyond the number of channels would have nothing to filter: 8 threads and 2 channels
    // make a crew of 2. For one thread no crew is made, and process loops instead.
    const int crew = controls.lanes.empty() ? std::min(threads, channels) : 1;
    if (crew > 1)
        rack->crew_ = std::make_unique<WorkCrew>(crew);
    return rack;
}

void ChannelRack::filterChannel(int c, float* interleaved, int32_t* integers, int frames,
                                const ChannelFinish& finish, bool planar, bool inputMeasured)
{
    const size_t channels = instances_.size();
    float* x = interleaved;
    int32_t* q = integers;
    if (planar) {
        x = interleaved + (size_t)c * chunkFrames_;
        q = integers + (size_t)c * chunkFrames_;
    } else if (channels > 1) {
        x = planar_.data() + (size_t)c * chunkFrames_;
        q = integers_.data() + (size_t)c * chunkFrames_;
        for (int i = 0; i < frames; i++)
            x[i] = interleaved[i * channels + c];
    }
    ChunkLevels& l = levels_[c];
    // The slots outlive the chunk, so they start from zero here; otherwise the last chunk's levels
    // would be merged a second time.
    l = ChunkLevels();
    if (!inputMeasured)
        l.input.add(x, frames);
    failed_[c] = !instances_[c]->process(x, frames, &errors_[c]);
    if (failed_[c])
        return;
    if (finish.bits) {
        Quantizer quantizer(finish.bits, false);
        // When this returns true the channel is finished: its output levels went into l.output,
        // while clipped and filteredPeak stay 0.
        if (quantizer.roundMeasured(x, q, frames, &l.output))
            return;
        l.clipped = quantizer.quantize(x, q, frames);
        l.filteredPeak = quantizer.largestBeforeClipping();
    } else if (finish.clip) {
        // The peak has to be read first, because clipping overwrites x.
        l.filteredPeak = peakOf(x, frames);
        l.clipped = clipAtFullScale(x, frames);
    }
    l.output.add(x, frames);
}

void ChannelRack::interleave(int part, int parts, float* interleaved, int32_t* integers, int frames,
                             bool ints)
{
    const size_t channels = instances_.size();
    // Neighbouring parts share their boundary, so no frame is missed or written twice: 10 frames
    // in 3 parts are 0 to 3, 3 to 6 and 6 to 10. The product is taken in 64 bits so that it cannot
    // overflow an int.
    const int from = (int)((int64_t)frames * part / parts), to = (int)((int64_t)frames * (part + 1) / parts);
    for (size_t c = 0; c < channels; c++) {
        const size_t at = c * chunkFrames_;
        if (ints)
            for (int i = from; i < to; i++)
                integers[i * channels + c] = integers_[at + i];
        else
            for (int i = from; i < to; i++)
                interleaved[i * channels + c] = planar_[at + i];
    }
}

bool ChannelRack::process(float* interleaved, int32_t* integers, int frames, const ChannelFinish& finish,
                          ChunkLevels* levels, std::string* error, bool planar, bool inputMeasured)
{
    const int channels = (int)instances_.size();
    const auto filter = [&](int c) {
        filterChannel(c, interleaved, integers, frames, finish, planar, inputMeasured);
    };
    const int parts = crew_ ? crew_->threads() : 1;
    const auto join = [&](int part) {
        interleave(part, parts, interleaved, integers, frames, finish.bits != 0);
    };
    if (crew_) {
        crew_->run(channels, filter);
    } else {
        for (int c = 0; c < channels; c++)
            filter(c);
    }
    // Of several failed channels the lowest one gives the error. Levels of the channels before it
    // are already merged by then, and the frames are not interleaved.
    for (int c = 0; c < channels; c++) {
        if (failed_[c]) {
            *error = errors_[c];
            return false;
        }
        levels->input.merge(levels_[c].input);
        levels->output.merge(levels_[c].output);
        levels->filteredPeak = std::max(levels->filteredPeak, levels_[c].filteredPeak);
        levels->clipped += levels_[c].clipped;
    }
    if (channels > 1 && !planar && crew_)
        crew_->run(parts, join);
    else if (channels > 1 && !planar)
        join(0);
    return true;
}

}  // namespace renderer
