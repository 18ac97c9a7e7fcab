// SPDX-License-Identifier: MIT
// Setting up a processor and running mono blocks through it.
#include "process_block.h"
#include "narrow_arguments.h"

namespace testhost {

namespace {
// Drives a component through the host's call sequence: setUpProcessor brings it to the processing
// state, processBlock runs one block at a time, and tearDownProcessor takes the steps back in
// reverse. The processor interface is queried from the component and released again within setup
// and teardown, so a caller of processBlock supplies its own pointer. A failing setup step is
// reported through fail, which accepts a null failedStep.
void fail(const char** failedStep, const char* step)
{
    if (failedStep)
        *failedStep = step;
}
}  // namespace

tresult setUpProcessor(IComponent* component, FUnknown* context, double sampleRate, int32 maxBlock,
                       const char** failedStep)
{
    void* obj = nullptr;
    if (component->vtbl->queryInterface(component, iidIAudioProcessor.bytes, &obj) != kResultOk) {
        fail(failedStep, "queryInterface(IAudioProcessor)");
        return kNoInterface;
    }
    auto* processor = static_cast<IAudioProcessor*>(obj);
    SpeakerArrangement in = kSpeakerM, out = kSpeakerM;
    ProcessSetup setup{0 /* realtime */, kSample32, maxBlock, sampleRate};
    tresult r = kResultOk;
    // Keeps the first failure only. Each later step is guarded by r, so nothing runs after a
    // failure, but steps already taken are not undone.
    auto check = [&](const char* name, tresult got) {
        if (r == kResultOk && got != kResultOk) {
            r = got;
            fail(failedStep, name);
        }
    };
    check("initialize", component->vtbl->initialize(component, context));
    if (r == kResultOk)
        check("setBusArrangements", processor->vtbl->setBusArrangements(processor, &in, 1, &out, 1));
    if (r == kResultOk)
        check("setupProcessing", processor->vtbl->setupProcessing(processor, &setup));
    if (r == kResultOk)
        check("activateBus(input)", testhost::activateBus(component, kAudio, kInput, 0, 1));
    if (r == kResultOk)
        check("activateBus(output)", testhost::activateBus(component, kAudio, kOutput, 0, 1));
    if (r == kResultOk)
        check("setActive", testhost::setActive(component, 1));
    if (r == kResultOk) {
        tresult p = testhost::setProcessing(processor, 1);
        check("setProcessing", p == kNotImplemented ? kResultOk : p);
    }
    // Gives back the reference from queryInterface; the steps above don't return early, so a
    // failed setup gets here too.
    processor->vtbl->release(processor);
    return r;
}

// Results are ignored, so one refused step doesn't keep the rest from running. A component without
// IAudioProcessor is still deactivated and terminated.
void tearDownProcessor(IComponent* component)
{
    void* obj = nullptr;
    if (component->vtbl->queryInterface(component, iidIAudioProcessor.bytes, &obj) == kResultOk) {
        auto* processor = static_cast<IAudioProcessor*>(obj);
        testhost::setProcessing(processor, 0);
        processor->vtbl->release(processor);
    }
    testhost::setActive(component, 0);
    component->vtbl->terminate(component);
}

// data points at input and output, and these at the channel arrays, all inside this object: it
// must outlive the process call, and a copy would still point into the source. Members not set
// below stay zero or null.
MonoBlock::MonoBlock(float* in, float* out, int32 n)
    : inChannels{in}
    , outChannels{out}
    , input{}
    , output{}
    , data{}
{
    input.numChannels = 1;
    input.channelBuffers32 = inChannels;
    output.numChannels = 1;
    output.channelBuffers32 = outChannels;
    data.processMode = 0;
    data.symbolicSampleSize = kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
}

tresult processBlock(IAudioProcessor* processor, const float* in, float* out, int32 n,
                     IParameterChanges* changes)
{
    MonoBlock block(const_cast<float*>(in), out, n);
    block.data.inputParameterChanges = changes;
    return processor->vtbl->process(processor, &block.data);
}

std::vector<float> processBlock(IAudioProcessor* processor, const std::vector<float>& in,
                                IParameterChanges* changes, tresult* result)
{
    // Starts as zeros, so samples the processor leaves unwritten read as silence.
    std::vector<float> out(in.size());
    tresult r = processBlock(processor, in.data(), out.data(), (int32)in.size(), changes);
    if (result)
        *result = r;
    return out;
}

}  // namespace testhost
