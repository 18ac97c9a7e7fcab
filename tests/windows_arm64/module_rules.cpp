// SPDX-License-Identifier: MIT
// module_rules MODULE: what a host meets beyond a plain session, printed
// as text: the bus arrangements the processor takes and refuses, blocks
// with automation (points at offsets inside the block), and the
// floating-point modes around process (the block runs with flushing on
// and the caller's rounding; afterwards the caller's modes are back).
// Built for x86-64 Windows and for arm64 Windows with msvcrt alone: the
// two DLLs must print the same text. The float modes are read through
// arch/float_modes.h, MXCSR or FPCR, so the text names no register.
#include <stdio.h>
#include <string.h>

#include "float_modes.h"
#include "module_library.h"
#include "processor_session.h"
#include "parameter_list.h"
#include "vst3.h"

namespace {

// Opens the module named on the command line, takes its first audio class and drives one processor
// through arrangements, automation and floatModes, in that order. The parameter changes handed to
// process are plain structs with hand-filled function tables, so the processor calls back into
// this program while a block runs, and that is also when the block's float modes are sampled.
// Results are printed as integers and bit patterns, not judged here, so that two runs can be
// compared as text.
constexpr int32 blockLength = 64;
constexpr SpeakerArrangement stereo = 3;  // left and right

// One parameter's points for a block.
struct Queue {
    // Must stay the first member: the callbacks get a pointer to base and cast it back to the
    // whole Queue.
    IParamValueQueue base;
    ParamID id;
    int32 count;
    int32 offsets[4];
    double values[4];
};

tresult queueQuery(IParamValueQueue*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}
// Serves as both addRef and release. The queues are local variables that outlive the process call,
// so nothing is counted or freed.
uint32 queueRef(IParamValueQueue*) { return 1; }
ParamID queueId(IParamValueQueue* self) { return reinterpret_cast<Queue*>(self)->id; }
int32 queueCount(IParamValueQueue* self) { return reinterpret_cast<Queue*>(self)->count; }
tresult queuePoint(IParamValueQueue* self, int32 index, int32* offset, ParamValue* value)
{
    Queue* q = reinterpret_cast<Queue*>(self);
    if (index < 0 || index >= q->count)
        return kInvalidArgument;
    *offset = q->offsets[index];
    *value = q->values[index];
    return kResultOk;
}
// The points are fixed before the block, so the processor can't add any.
tresult queueAdd(IParamValueQueue*, int32, ParamValue, int32*) { return kResultFalse; }
// The entries are called by position, so their order must follow the interface's; queueRef fills
// two neighbouring slots.
const IParamValueQueueVtbl queueVtbl = {queueQuery, queueRef,   queueRef, queueId,
                                        queueCount, queuePoint, queueAdd};

// The block's queues; each call to getParameterCount also records the
// float modes that the processor runs the block with.
struct Changes {
    IParameterChanges base;
    Queue* queues;
    int32 count;
    // Stays 0 if the processor never asks for the count, and floatModes then reports the block as
    // not flushing.
    float_modes::Word seen;
};

tresult changesQuery(IParameterChanges*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}
uint32 changesRef(IParameterChanges*) { return 1; }
int32 changesCount(IParameterChanges* self)
{
    Changes* c = reinterpret_cast<Changes*>(self);
    // This runs on the processor's thread in the middle of process, so it sees the modes the
    // processor has set by then, not the caller's.
    c->seen = float_modes::read();
    return c->count;
}
IParamValueQueue* changesData(IParameterChanges* self, int32 index)
{
    Changes* c = reinterpret_cast<Changes*>(self);
    return index >= 0 && index < c->count ? &c->queues[index].base : nullptr;
}
IParamValueQueue* changesAdd(IParameterChanges*, const ParamID*, int32*) { return nullptr; }
const IParameterChangesVtbl changesVtbl = {changesQuery, changesRef,  changesRef,
                                           changesCount, changesData, changesAdd};

int fail(const char* what)
{
    fprintf(stderr, "module_rules: %s\n", what);
    return 1;
}

void printBlock(const char* label, const float* samples)
{
    printf("%s", label);
    for (int32 i = 0; i < blockLength; i++) {
        // The bits are copied out unchanged, so a difference in the last place, or between 0 and
        // -0, shows in the text.
        uint32_t bits;
        memcpy(&bits, &samples[i], sizeof bits);
        printf(" %08x", (unsigned)bits);
    }
    printf("\n");
}

// One block of a fixed input through process, with the given changes.
tresult runBlock(IAudioProcessor* processor, Changes* changes, float* output)
{
    float input[blockLength];
    // Steps through sixteenths from -0.5 to 0.5 and repeats every 17 samples: i = 1 gives 37 % 17
    // = 3, so 3/16 - 0.5 = -0.3125. Each value is exact in a float, so the rounding mode
    // floatModes sets can't alter the input.
    for (int32 i = 0; i < blockLength; i++)
        input[i] = (float)((i * 37) % 17) / 16.0f - 0.5f;
    float* inChannels[1] = {input};
    float* outChannels[1] = {output};
    // The value initialization leaves the members not set below at zero or null, so no output
    // parameter changes are offered.
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = 1;
    inBus.channelBuffers32 = inChannels;
    outBus.channelBuffers32 = outChannels;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = blockLength;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes->base;
    return processor->vtbl->process(processor, &data);
}

void arrangements(IAudioProcessor* processor)
{
    struct Case {
        SpeakerArrangement in[2];
        int32 ins;
        SpeakerArrangement out[2];
        int32 outs;
    };
    // Mono and stereo pairs come first, then an empty arrangement, and last the bus counts other
    // than one in and one out.
    const Case cases[] = {
        {{kSpeakerM}, 1, {kSpeakerM}, 1},
        {{stereo}, 1, {stereo}, 1},
        {{kSpeakerM}, 1, {stereo}, 1},
        {{stereo}, 1, {kSpeakerM}, 1},
        {{0}, 1, {kSpeakerM}, 1},
        {{kSpeakerM}, 0, {kSpeakerM}, 1},
        {{kSpeakerM, kSpeakerM}, 2, {kSpeakerM}, 1},
        {{kSpeakerM}, 1, {kSpeakerM, kSpeakerM}, 2},
    };
    for (const Case& c : cases) {
        // The call takes pointers to non-const arrangements, so each case passes copies and the
        // table stays constant.
        SpeakerArrangement in[2] = {c.in[0], c.in[1]}, out[2] = {c.out[0], c.out[1]};
        tresult r = processor->vtbl->setBusArrangements(processor, in, c.ins, out, c.outs);
        // Only the first arrangement on each side is printed; the counts tell the two-bus cases
        // apart.
        printf("arrangement %d x %llx, %d x %llx: %ld\n", (int)c.ins, (unsigned long long)c.in[0],
               (int)c.outs, (unsigned long long)c.out[0], (long)r);
    }
}

int automation(IAudioProcessor* processor)
{
    // Values are normalized, 0 to 1. The cutoff has one point at the first sample and another at
    // sample 31 of 64, so the change falls inside the block.
    Queue cutoff{{&queueVtbl}, parameterList[parameterCutoff].id, 2, {0, 31}, {0.2, 0.8}};
    Queue inputCoeff{{&queueVtbl}, parameterList[parameterInputCoeff].id, 1, {0}, {0.25}};
    Queue lowpassCoeff{{&queueVtbl}, parameterList[parameterLowpassCoeff].id, 1, {0}, {0.75}};
    Queue both[2] = {inputCoeff, lowpassCoeff};
    // The three blocks run in sequence on one processor, so the filter state and the settings
    // carry over: the last block has no changes and shows what the first two left behind.
    Changes blocks[] = {
        {{&changesVtbl}, &cutoff, 1, 0}, {{&changesVtbl}, both, 2, 0}, {{&changesVtbl}, nullptr, 0, 0}};
    float output[blockLength];
    for (Changes& c : blocks) {
        if (runBlock(processor, &c, output) != kResultOk)
            return fail("process refused an automated block");
        printBlock("automated block", output);
    }
    return 0;
}

// The caller's modes, with rounding towards zero so that a block that
// kept them shows it, and either flush mode setting.
int floatModes(IAudioProcessor* processor)
{
    using namespace float_modes;
    const Word flush = flushResults | flushInputs;
    const Word saved = read();
    // Clears the flush and rounding bits of the current word before setting rounding towards zero;
    // all other bits stay as they were.
    const Word other = roundTowardZero | (saved & ~(flush | roundingMask));
    const Word callerModes[] = {0, flush};
    for (Word modes : callerModes) {
        Changes probe{{&changesVtbl}, nullptr, 0, 0};
        float output[blockLength];
        // Between this write and the restore only the block and the read of its after-state run.
        // The restore comes before the result is tested, so neither the printing nor the early
        // return runs with the altered modes.
        write(other | modes);
        tresult r = runBlock(processor, &probe, output);
        const Word after = read();
        write(saved);
        if (r != kResultOk)
            return fail("process refused a block");
        // Only the flush and rounding bits are compared, because arithmetic in the block may set
        // status flags in the same word, as it does in MXCSR.
        printf(
            "caller flushing %d: block flushing %d, block rounding the caller's %d, caller's modes back %d\n",
            modes != 0, (probe.seen & flush) == flush, (probe.seen & roundingMask) == roundTowardZero,
            (after & (flush | roundingMask)) == ((other | modes) & (flush | roundingMask)));
    }
    return 0;
}

int runProcessor(IPluginFactory3* factory, const TUID cid)
{
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    if (const char* refused = createProcessor(factory, cid, &component, &processor))
        return fail(refused);
    if (component->vtbl->initialize(component, nullptr) != kResultOk)
        return fail("initialize refused");
    arrangements(processor);
    // The cases just tried may have left another arrangement in place, so mono is set again before
    // the blocks, which carry one channel each way.
    SpeakerArrangement mono = kSpeakerM, monoOut = kSpeakerM;
    ProcessSetup setup{0, kSample32, blockLength, 44100.0};
    // The order matters: arrangement and set-up come while the component is still inactive, and
    // activation comes last. The first refusal skips the remaining calls.
    if (processor->vtbl->setBusArrangements(processor, &mono, 1, &monoOut, 1) != kResultOk ||
        processor->vtbl->setupProcessing(processor, &setup) != kResultOk ||
        component->vtbl->activateBus(component, kAudio, kInput, 0, 1) != kResultOk ||
        component->vtbl->activateBus(component, kAudio, kOutput, 0, 1) != kResultOk ||
        component->vtbl->setActive(component, 1) != kResultOk)
        return fail("set-up refused");
    processor->vtbl->setProcessing(processor, 1);
    int result = automation(processor);
    // The modes are tested only if the automated blocks ran, but endProcessor follows either way.
    if (result == 0)
        result = floatModes(processor);
    endProcessor(component, processor);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: module_rules MODULE");
    moduleLibrary library{};
    if (!moduleOpen(argv[1], &library))
        return 1;
    IPluginFactory3* factory = library.getFactory();
    int result = fail("no processor class");
    for (int32 i = 0; i < factory->vtbl->countClasses(factory); i++) {
        PClassInfo2 c{};
        if (factory->vtbl->getClassInfo2(factory, i, &c) == kResultOk &&
            strcmp(c.category, "Audio Module Class") == 0) {
            result = runProcessor(factory, c.cid);
            // Only the first audio class is run; later ones are ignored.
            break;
        }
    }
    // The processor has been ended inside runProcessor by now; its code lives in the library, so
    // closing has to come last.
    moduleClose(&library);
    // Printed only after a full run, so output cut short by a failure lacks this line.
    if (result == 0)
        printf("session complete\n");
    return result;
}
