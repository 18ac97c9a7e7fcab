// SPDX-License-Identifier: MIT
// Running the processor the way a host does: set it up, then push mono
// blocks through IAudioProcessor::process.
#pragma once

#include <vector>

#include "vst3.h"

namespace testhost {

// initialize (with context, may be null), setBusArrangements mono/mono,
// setupProcessing (realtime, 32-bit), activateBus both audio buses,
// setActive(true), setProcessing(true). Returns the first result that is
// not kResultOk, naming the step in *failedStep; kResultOk otherwise.
// setProcessing's kNotImplemented is accepted.
tresult setUpProcessor(IComponent* component, FUnknown* context, double sampleRate, int32 maxBlock,
                       const char** failedStep = nullptr);
// setProcessing(false), setActive(false), terminate.
void tearDownProcessor(IComponent* component);

// One mono block: in and out hold n samples each (they may be the same
// buffer); changes may be null. Returns process's result.
tresult processBlock(IAudioProcessor* processor, const float* in, float* out, int32 n,
                     IParameterChanges* changes = nullptr);
// Convenience form returning the output block.
std::vector<float> processBlock(IAudioProcessor* processor, const std::vector<float>& in,
                                IParameterChanges* changes = nullptr, tresult* result = nullptr);

// The ProcessData of a mono block, for tests that want to alter it
// (null buses, zero channels, 64-bit size) before calling process.
struct MonoBlock {
    MonoBlock(float* in, float* out, int32 n);
    MonoBlock(const MonoBlock&) = delete;
    MonoBlock& operator=(const MonoBlock&) = delete;
    float* inChannels[1];
    float* outChannels[1];
    AudioBusBuffers input;
    AudioBusBuffers output;
    ProcessData data;
};

}  // namespace testhost
