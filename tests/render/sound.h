// SPDX-License-Identifier: MIT
// Test signals, sound files written and read with libsndfile, and the
// reference: the same signal through the test host in-process.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "module_paths.h"
#include "parameter_changes.h"

namespace rendertest {

struct Sound {
    int rate = 48000;
    int channels = 1;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples;  // interleaved
    long long frames() const { return (long long)samples.size() / channels; }
    std::vector<float> channel(int c) const;
};

// Noise with an impulse and a step in it, deterministic from the seed.
std::vector<float> testSignal(size_t n, unsigned seed);
// Interleaves equal-length channels.
Sound interleave(const std::vector<std::vector<float>>& channels, int rate, int format);

void writeSound(const std::string& path, const Sound& s);
// A mono 16-bit WAV of exactly these integers.
void writeWav16(const std::string& path, const std::vector<short>& samples, int rate);
// The integers of a 16-bit file, interleaved.
std::vector<short> readShorts(const std::string& path);
// Reads the file whole; format, rate and channels as the file has them.
Sound readSound(const std::string& path);

// A plain value for a parameter given by its index in the controller's list.
struct PlainValue {
    int index;
    double plain;
};
// What the test host produces for one channel: the module set up at the rate
// for blocks of block samples, the plain values turned into normalized ones
// by the controller and sent with the first block, then the signal in blocks.
// More queue points for the block of n samples starting at frame start,
// given the controller to convert plain values.
using BlockChanges = std::function<void(int64_t start, int32 n, IEditController* controller,
                                        testhost::ParameterChanges* changes)>;
std::vector<float> testHostRender(const testhost::ModuleFile& module, double rate, int block,
                                  const std::vector<PlainValue>& values, std::vector<float> signal,
                                  const BlockChanges& perBlock = nullptr);

// The component state the processor gives (getState) after its first
// block carried the plain values.
std::vector<uint8_t> testHostState(const testhost::ModuleFile& module, const std::vector<PlainValue>& values);

}  // namespace rendertest
