// SPDX-License-Identifier: MIT
// Arrangements, setup and block processing. Every block runs with the
// floating-point unit flushing subnormal numbers to zero; the caller's
// modes come back after.
#include <float.h>
#include <string.h>

#include "float_modes.h"
#include "processor.h"
#include "processor_params.h"
#include "product.h"

tresult pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns,
                                 SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
        return kResultFalse;
    return inputs[0] == PRODUCT_SPEAKER_ARRANGEMENT && outputs[0] == PRODUCT_SPEAKER_ARRANGEMENT
        ? kResultOk
        : kResultFalse;
}

tresult pluginGetBusArrangement(IAudioProcessor*, BusDirection dir, int32 index, SpeakerArrangement* arr)
{
    if ((dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    if (!arr)
        return kResultFalse;
    *arr = PRODUCT_SPEAKER_ARRANGEMENT;
    return kResultOk;
}

tresult pluginCanProcessSampleSize(IAudioProcessor*, int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
}

uint32 pluginGetLatencySamples(IAudioProcessor*) { return 0; }

tresult pluginSetupProcessing(IAudioProcessor* processor, ProcessSetup* setup)
{
    if (!setup)
        return kResultFalse;
    // Reaches the engine at the next setActive(true).
    pluginFromAudioProcessor(processor)->sampleRate = (float)setup->sampleRate;
    return kResultOk;
}

tresult pluginSetProcessing(IAudioProcessor*, TBool) { return kNotImplemented; }

uint32 pluginGetTailSamples(IAudioProcessor*) { return kNoTail; }

// The record has one channel slot per direction. It is filled only when
// the buses carry exactly one usable channel in all; anything else (no
// channel, several, null pointers) cannot be filtered and fills nothing.
static bool gatherOneChannel(const AudioBusBuffers* buses, int32 numBuses, float** slot)
{
    if (!buses)
        return false;
    const AudioBusBuffers* found = nullptr;
    for (int32 b = 0; b < numBuses; b++) {
        int32 channels = buses[b].numChannels;
        if (channels < 1)
            continue;
        if (found || channels > 1)
            return false;
        found = &buses[b];
    }
    if (!found || !found->channelBuffers32 || !found->channelBuffers32[0])
        return false;
    slot[0] = found->channelBuffers32[0];
    return true;
}

// Zeros every output channel the host handed over.
static void silenceOutputs(const ProcessData* data)
{
    if (!data->outputs || data->numSamples <= 0)
        return;
    size_t bytes = (size_t)data->numSamples * sizeof(float);
    for (int32 b = 0; b < data->numOutputs; b++) {
        const AudioBusBuffers* bus = &data->outputs[b];
        if (bus->numChannels < 1 || !bus->channelBuffers32)
            continue;
        for (int32 c = 0; c < bus->numChannels; c++)
            if (bus->channelBuffers32[c])
                memset(bus->channelBuffers32[c], 0, bytes);
    }
}

static void filterBlock(pluginInstance* self, const ProcessData* data)
{
    if (data->numSamples < 0)
        return;
    bool haveIn = gatherOneChannel(data->inputs, data->numInputs, self->inputBuffers);
    bool haveOut = gatherOneChannel(data->outputs, data->numOutputs, self->outputBuffers);
    if (data->numSamples == 0) {
        // No sample is touched, but a pending coefficient update runs.
        plugin_process(&self->plugin, nullptr, nullptr, 0);
        return;
    }
    if (haveIn && haveOut)
        plugin_process(&self->plugin, self->inputBuffers[0], self->outputBuffers[0],
                       (uint32_t)data->numSamples);
    else
        silenceOutputs(data);
}

// A rate of zero (no setupProcessing), NaN, infinite, negative or
// subnormal makes every coefficient useless and the output NaN or
// infinite; such a block is silenced. A NaN fails both comparisons.
static bool rateUsable(float sampleRate) { return sampleRate >= FLT_MIN && sampleRate <= FLT_MAX; }

// The caller's control word. Mostly it is the one the call before had, and
// then that remembered word is used, on a predicted branch, rather than the
// read: the read waits for the last write of the register, so the block's
// own write, and all the block's arithmetic after it, would wait too.
static inline float_modes::Word callerModesOf(pluginInstance* self)
{
    // Loaded before the read: where the two are known equal, a compiler
    // keeps the earlier value (clang took the read when it came first).
    float_modes::Word remembered = self->lastCallerModes;
    const float_modes::Word read = float_modes::read();
    if (__builtin_expect(read != remembered, 0)) {
        self->lastCallerModes = read;
        return read;
    }
    // The word compared, which equals the read, not loaded again: no other
    // thread's word even for a host that calls one instance from two. The
    // empty statement hides the equality from the compiler.
    asm("" : "+r"(remembered));
    return remembered;
}

tresult pluginProcess(IAudioProcessor* processor, ProcessData* data)
{
    pluginInstance* self = pluginFromAudioProcessor(processor);
    if (!data)
        return kResultOk;

    // The flush modes on for the block (x86-64's flush-to-zero and
    // denormals-are-zero, AArch64's one FZ bit). The register is written
    // only when a bit is missing: a host that runs with them set pays no
    // write at all.
    const float_modes::Word callerModes = callerModesOf(self);
    const float_modes::Word blockModes = callerModes | float_modes::flushModes;
    if (blockModes != callerModes)
        float_modes::write(blockModes);

    processParams(self, data, true);
    if (self->allBusesActive && rateUsable(self->activeSampleRate))
        filterBlock(self, data);
    else
        silenceOutputs(data);
    processParams(self, data, false);

    // The caller's flush modes come back; exception flags raised meanwhile
    // stay. Where nothing was switched on, there is nothing to switch off,
    // unless the walk after the block ran the host's code (its queues),
    // which may have switched them off.
    if (blockModes != callerModes)
        float_modes::restore(callerModes, float_modes::flushModes);
    else if (data->inputParameterChanges)
        float_modes::restoreAfterHostCode(float_modes::flushModes);
    return kResultOk;
}
