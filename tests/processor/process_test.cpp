// SPDX-License-Identifier: MIT
// Block processing: the exact output, in-place buffers, block sizes, the
// floating-point modes, and blocks a well-behaved host would not send.
#include <limits>

#include "float_hardware.h"
#include "float_modes.h"
#include "narrow_arguments.h"
#include "processor_fixture.h"

using namespace proctest;

namespace {

constexpr float_modes::Word flushModes = float_modes::flushModes;

using Process = ProcessorTest;

TEST_P(Process, OutputIsTheEngineOutputBlockAfterBlock)
{
    activate();
    Reference ref(rate, applied(audible));
    const auto x = noise(1000);
    std::vector<float> first(x.begin(), x.begin() + 100), rest(x.begin() + 100, x.end());
    auto out = blockWith(first, audible);
    // Block sizes change every call; the filter state carries over.
    size_t at = 0;
    for (int32 n : {1, 0, 7, 64, 128, 300, 400}) {
        std::vector<float> part(rest.begin() + at, rest.begin() + at + n);
        auto y = block(part);
        out.insert(out.end(), y.begin(), y.end());
        at += n;
    }
    ASSERT_EQ(at, rest.size());
    EXPECT_TRUE(sameSamples(out, ref.run(x)));
}

TEST_P(Process, InPlaceGivesTheSameOutputAsSeparateBuffers)
{
    activate();
    const auto x = noise(256);
    auto separate = blockWith(x, audible);

    // A second processor, same settings, processing in place.
    auto other = module->createProcessor();
    ASSERT_TRUE(other);
    auto otherProcessor = testhost::query<IAudioProcessor>(other.get(), iidIAudioProcessor);
    ASSERT_EQ(testhost::setUpProcessor(other.get(), host.context(), rate, 4096), kResultOk);
    testhost::ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoffNormalized(audible[parameterCutoff])}});
    changes.add(inputCoeffId, {{0, coeffNormalized(audible[parameterInputCoeff])}});
    changes.add(lowpassCoeffId, {{0, coeffNormalized(audible[parameterLowpassCoeff])}});
    auto buffer = x;
    ASSERT_EQ(
        testhost::processBlock(otherProcessor.get(), buffer.data(), buffer.data(), 256, changes.changes()),
        kResultOk);
    EXPECT_TRUE(sameSamples(buffer, separate));
    testhost::tearDownProcessor(other.get());
}

// Hosts re-run setup at many rates, odd ones included; each cycle must
// filter at the new rate from rest, with finite, normal output even when
// the cutoff lies far above half the rate.
TEST_P(Process, SetupCyclesAtManyRates)
{
    activate();
    IComponent* c = component.get();
    const double rates[] = {22050,  32000,  44100,     48000,     88200,     96000,
                            192000, 384000, 1234.5678, 12345.678, 123456.78, 1234567.8};
    const Values settings[] = {{20000.0f, 1.0f, -1.0f}, {20.0f, 0.0f, 1.0f}, {1000.0f, 0.5f, 0.5f}};
    const auto x = noise(512, 14);
    for (double r : rates) {
        for (const Values& v : settings) {
            SCOPED_TRACE(::testing::Message() << r << " Hz, " << ::testing::PrintToString(v));
            ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
            ProcessSetup setup = {0, kSample32, 512, r};
            ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
            ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
            Reference ref((float)r, applied(v));
            const auto out = blockWith(x, v);
            EXPECT_TRUE(sameSamples(out, ref.run(x)));
            for (float y : out)
                ASSERT_TRUE(std::isfinite(y) && (y == 0.0f || std::isnormal(y))) << y;
        }
    }
}

// A host's parameter changes object that records the floating-point
// mode each time the processor asks it for its queues.
// With a rounding mode given, it also switches to that mode in each call,
// as a host might from inside its callback; asked to, it switches the
// flush modes off in the call after the block.
struct ModeProbe {
    IParameterChanges iface;
    std::vector<float_modes::Word> seen;
    float_modes::Word setRounding = 0;
    bool setsRounding = false;
    bool clearsFlushModesAfter = false;
    static int32 count(IParameterChanges* self)
    {
        ModeProbe* probe = (ModeProbe*)self;
        probe->seen.push_back(float_modes::read());
        if (probe->setsRounding)
            float_modes::write((float_modes::read() & ~float_modes::roundingMask) | probe->setRounding);
        if (probe->clearsFlushModesAfter && probe->seen.size() == 2)
            float_modes::write(float_modes::read() & ~flushModes);
        return 0;
    }
    static tresult query(IParameterChanges*, const TUID, void** obj)
    {
        *obj = nullptr;
        return kNoInterface;
    }
    static uint32 ref(IParameterChanges*) { return 1; }
    static IParamValueQueue* data(IParameterChanges*, int32) { return nullptr; }
    static IParamValueQueue* add(IParameterChanges*, const ParamID*, int32*) { return nullptr; }
    static constexpr IParameterChangesVtbl vtbl = {
        .queryInterface = query,
        .addRef = ref,
        .release = ref,
        .getParameterCount = count,
        .getParameterData = data,
        .addParameterData = add,
    };
    ModeProbe()
        : iface{&vtbl}
    {
    }
};

// One block of in with the caller's modes `modes` around it and probe's
// callbacks, the modes before it written back after; the call's result and
// the modes it left.
struct BlockUnderModes {
    tresult result;
    float_modes::Word after;
};
BlockUnderModes blockUnderModes(IAudioProcessor* processor, float_modes::Word modes,
                                const std::vector<float>& in, std::vector<float>& out, ModeProbe* probe)
{
    const float_modes::Word saved = float_modes::read();
    float_modes::write(modes);
    const tresult r =
        testhost::processBlock(processor, in.data(), out.data(), (int32)in.size(), &probe->iface);
    const float_modes::Word after = float_modes::read();
    float_modes::write(saved);
    return {r, after};
}

TEST_P(Process, FlushModesHoldForTheBlockOnly)
{
    activate();
    const float_modes::Word saved = float_modes::read();
    // Round toward zero and other control bits the block must not disturb.
    const float_modes::Word other = float_modes::roundTowardZero | hardware::otherControlBits |
        (saved & ~(flushModes | float_modes::roundingMask));
    for (float_modes::Word modes : hardware::flushModeSets) {
        ModeProbe probe;
        std::vector<float> in(32, 1e-40f), out(32, 1.0f);
        const BlockUnderModes b = blockUnderModes(processor.get(), other | modes, in, out, &probe);
        ASSERT_EQ(b.result, kResultOk);
        EXPECT_EQ(hardware::withoutFlags(b.after), hardware::withoutFlags(other | modes))
            << "the caller's modes come back, every bit of them";
        ASSERT_EQ(probe.seen.size(), 2u) << "queues read before and after the audio";
        for (float_modes::Word seen : probe.seen)
            EXPECT_EQ(hardware::withoutFlags(seen), hardware::withoutFlags(other | flushModes))
                << "only the flush modes change for the block";
        // Denormal input counts as zero, so the pass-through gives zeros.
        EXPECT_TRUE(sameSamples(out, std::vector<float>(32, 0.0f))) << "modes 0x" << std::hex << modes;
    }
}

// A rounding mode the host sets inside a queue callback: after a block
// that switched the flush modes on, x86-64 puts back only MXCSR's flush
// bits, so the host's change stays; AArch64 puts back the caller's whole
// FPCR, so it is lost. A block that found the flush modes on writes
// nothing, and the change stays on both.
TEST_P(Process, RoundingSetInACallbackAfterTheBlock)
{
    activate();
    const float_modes::Word saved = float_modes::read();
    const float_modes::Word caller = saved & ~(flushModes | float_modes::roundingMask);
    for (float_modes::Word modes : hardware::flushModeSets) {
        ModeProbe probe;
        probe.setsRounding = true;
        probe.setRounding = float_modes::roundUp;
        std::vector<float> in(32, 0.5f), out(32, 0.0f);
        const BlockUnderModes b = blockUnderModes(processor.get(), caller | modes, in, out, &probe);
        ASSERT_EQ(b.result, kResultOk);
        const bool written = modes != flushModes;
        const float_modes::Word rounding =
            written && hardware::restoresWholeControlWord ? 0 : float_modes::roundUp;
        EXPECT_EQ(hardware::withoutFlags(b.after), hardware::withoutFlags(caller | modes | rounding))
            << "modes 0x" << std::hex << modes;
    }
}

// A host callback after the block that switches the flush modes off (on
// x86-64 with the default word: the caller's 0x9FC0 reset to 0x1F80): the
// caller's come back, also where the block found them on and switched
// nothing.
TEST_P(Process, FlushModesClearedInACallbackAfterTheBlockComeBack)
{
    activate();
    const float_modes::Word saved = float_modes::read();
    const float_modes::Word caller = saved & ~(flushModes | float_modes::roundingMask);
    for (float_modes::Word modes : hardware::flushModeSets) {
        ModeProbe probe;
        probe.clearsFlushModesAfter = true;
        std::vector<float> in(32, 0.5f), out(32, 0.0f);
        const BlockUnderModes b = blockUnderModes(processor.get(), caller | modes, in, out, &probe);
        ASSERT_EQ(b.result, kResultOk);
        EXPECT_EQ(hardware::withoutFlags(b.after), hardware::withoutFlags(caller | modes))
            << "modes 0x" << std::hex << modes;
    }
}

// Only the flush modes go back: the exception flags that the block raised
// (its arithmetic is inexact) stay for the caller to see.
TEST_P(Process, ExceptionFlagsRaisedDuringTheBlockStay)
{
    activate();
    std::vector<float> in = noise(64), out(64);
    testhost::ParameterChanges changes;
    changes.add(cutoffId, {{0, 0.3}});
    testhost::MonoBlock b(in.data(), out.data(), 64);
    b.data.inputParameterChanges = changes.changes();
    float_modes::clearFlags();
    processor->vtbl->process(processor.get(), &b.data);
    const float_modes::FlagWord after = float_modes::readFlags();
    float_modes::clearFlags();
    EXPECT_NE(after & float_modes::inexactFlag, 0u);
}

// A caller whose flags already hold every flag a block can raise gets its
// own control word back, bit for bit, with the flush modes off or on.
TEST_P(Process, CallerWithEveryFlagGetsItsWordBack)
{
    activate();
    const float_modes::Word saved = float_modes::read();
    std::vector<float> in = noise(64), out(64);
    for (float_modes::Word modes : hardware::flushModeSets) {
        testhost::ParameterChanges changes;
        changes.add(cutoffId, {{0, 0.3}});
        testhost::MonoBlock b(in.data(), out.data(), 64);
        b.data.inputParameterChanges = changes.changes();
        const float_modes::Word caller = (saved & ~flushModes) | modes;
        float_modes::write(caller);
        float_modes::clearFlags();
        float_modes::write(float_modes::read() | hardware::allFlagsInControlWord);
        const float_modes::Word before = float_modes::read();
        processor->vtbl->process(processor.get(), &b.data);
        const float_modes::Word after = float_modes::read();
        float_modes::write(saved);
        float_modes::clearFlags();
        EXPECT_EQ(after, before) << "modes 0x" << std::hex << modes;
    }
}

// Where the two processors' results differ (tests/support/float_hardware.h),
// shown through the module as a host meets it. At rate 8000, cutoff 20 and
// the coefficients 1 and 0, an input just above the smallest normal number
// gives a result just below it before rounding: x86-64 decides tininess
// after rounding and keeps the smallest normal number, AArch64 decides it
// before and flushes to zero. And an invalid operation (infinity minus
// infinity in the filter state) gives each processor's default NaN, which
// then passes unchanged to the next output.
TEST_P(Process, HardwareDifferencesShowWhereExpected)
{
    activate(8000);
    ASSERT_EQ(setState(stateBytes({20.0f, 1.0f, 0.0f})), kResultOk);
    const float justAboveSmallest = __builtin_bit_cast(float, 0x00800002u);
    const std::vector<float> tiny = block({justAboveSmallest});
    EXPECT_EQ(__builtin_bit_cast(uint32_t, tiny[0]), hardware::tinyBeforeRounding ? 0u : 0x00800000u);

    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> nan = block({inf, 0.0f});
    EXPECT_EQ(__builtin_bit_cast(uint32_t, nan[1]), hardware::defaultNaN);
}

// A processor that was never set up is silent: both buses count as off.
TEST_P(Process, BlockBeforeInitializeIsSilent)
{
    std::vector<float> in = noise(32), out(32, 7.0f);
    ASSERT_EQ(testhost::processBlock(processor.get(), in.data(), out.data(), 32), kResultOk);
    EXPECT_TRUE(sameSamples(out, std::vector<float>(32, 0.0f)));
}

// Buses without channels are passed over: the one mono channel may sit on
// any bus, each way, and is filtered as usual.
TEST_P(Process, BusesWithoutChannelsArePassedOver)
{
    activate();
    Reference ref(rate, applied(audible));
    const auto x = noise(64);
    EXPECT_TRUE(sameSamples(blockWith(x, audible), ref.run(x)));

    const auto y = noise(64, 2);
    std::vector<float> in = y, out(64, 7.0f);
    float* inPtr = in.data();
    float* outPtr = out.data();
    AudioBusBuffers inBus[3] = {}, outBus[2] = {};
    inBus[0].numChannels = 0;
    inBus[1].numChannels = -1;
    inBus[2].numChannels = 1;
    inBus[2].channelBuffers32 = &inPtr;
    outBus[0].numChannels = 1;
    outBus[0].channelBuffers32 = &outPtr;
    outBus[1].numChannels = 0;
    ProcessData data{};
    data.numSamples = 64;
    data.numInputs = 3;
    data.inputs = inBus;
    data.numOutputs = 2;
    data.outputs = outBus;
    ASSERT_EQ(processor->vtbl->process(processor.get(), &data), kResultOk);
    EXPECT_TRUE(sameSamples(out, ref.run(y)));
}

TEST_P(Process, FlushCallsTouchNothing)
{
    activate();
    ProcessData data{};
    data.numSamples = 0;
    EXPECT_EQ(processor->vtbl->process(processor.get(), &data), kResultOk);

    // Zero channels on present buses, and no parameter changes.
    AudioBusBuffers in{}, out{};
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    EXPECT_EQ(processor->vtbl->process(processor.get(), &data), kResultOk);
    EXPECT_EQ(processor->vtbl->process(processor.get(), nullptr), kResultOk);
}

TEST_P(Process, EmptyBlockAppliesOffsetZeroPointsAndResets)
{
    activate();
    Reference ref(rate, applied(audible));
    const auto x = noise(64);
    blockWith(x, audible);
    ref.run(x);

    // Zero samples, null buffers: the change still lands and the engine
    // restarts from rest before the next samples.
    testhost::ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoffNormalized(500.0)}});
    ProcessData data{};
    data.inputParameterChanges = changes.changes();
    ASSERT_EQ(processor->vtbl->process(processor.get(), &data), kResultOk);
    EXPECT_EQ(savedValues()[parameterCutoff], cutoffPlain(cutoffNormalized(500.0)));

    Values v = applied(audible);
    v[parameterCutoff] = cutoffPlain(cutoffNormalized(500.0));
    Reference fresh(rate, v);
    const auto y = noise(64, 3);
    EXPECT_TRUE(sameSamples(block(y), fresh.run(y)));
}

// Blocks outside the mono contract. Each buffer has guard samples around
// it; nothing outside the host's buffers may change, an output that is
// there gets silence, and the engine is left as it was.
struct OddBlock {
    const char* name;
    int32 numInputs, inChannels, numOutputs, outChannels, numSamples;
    bool nullInputs, nullOutputs, nullInChannels, nullOutChannels;
    bool outputSilenced;  // else the output is left untouched
};
const OddBlock oddBlocks[] = {
    {"stereo output", 1, 1, 1, 2, 32, false, false, false, false, true},
    {"stereo input", 1, 2, 1, 1, 32, false, false, false, false, true},
    {"two output buses", 1, 1, 2, 1, 32, false, false, false, false, true},
    {"two input buses", 2, 1, 1, 1, 32, false, false, false, false, true},
    {"no input channel", 1, 0, 1, 1, 32, false, false, false, false, true},
    {"no input bus", 0, 1, 1, 1, 32, false, false, false, false, true},
    {"null inputs", 1, 1, 1, 1, 32, true, false, false, false, true},
    {"null input channels", 1, 1, 1, 1, 32, false, false, true, false, true},
    {"negative input channels", 1, -1, 1, 1, 32, false, false, false, false, true},
    {"no output channel", 1, 1, 1, 0, 32, false, false, false, false, false},
    {"no output bus", 1, 1, 0, 1, 32, false, false, false, false, false},
    {"null outputs", 1, 1, 1, 1, 32, false, true, false, false, false},
    {"null output channels", 1, 1, 1, 1, 32, false, false, false, true, false},
    {"negative sample count", 1, 1, 1, 1, -32, false, false, false, false, false},
    {"most negative sample count", 1, 1, 1, 1, INT32_MIN, false, false, false, false, false},
};

class OddBlocks : public ProcessorTest { };

void runOddBlock(ProcessorTest* t, IAudioProcessor* p, const OddBlock& k, bool active)
{
    constexpr int guard = 16, n = 32;
    constexpr float sentinel = 3.5f;
    // Two buses of two channels each way, so the counts can point past one.
    std::vector<float> in[2][2], out[2][2];
    float* inPtrs[2][2];
    float* outPtrs[2][2];
    const auto x = noise(n, 9);
    for (int b = 0; b < 2; b++)
        for (int c = 0; c < 2; c++) {
            in[b][c].assign(n + 2 * guard, sentinel);
            std::copy(x.begin(), x.end(), in[b][c].begin() + guard);
            out[b][c].assign(n + 2 * guard, sentinel);
            inPtrs[b][c] = in[b][c].data() + guard;
            outPtrs[b][c] = out[b][c].data() + guard;
        }
    AudioBusBuffers inBus[2] = {}, outBus[2] = {};
    for (int b = 0; b < 2; b++) {
        inBus[b].numChannels = k.inChannels;
        inBus[b].channelBuffers32 = k.nullInChannels ? nullptr : inPtrs[b];
        outBus[b].numChannels = k.outChannels;
        outBus[b].channelBuffers32 = k.nullOutChannels ? nullptr : outPtrs[b];
    }
    ProcessData data{};
    data.numSamples = k.numSamples;
    data.numInputs = k.numInputs;
    data.numOutputs = k.numOutputs;
    data.inputs = k.nullInputs ? nullptr : inBus;
    data.outputs = k.nullOutputs ? nullptr : outBus;
    ASSERT_EQ(p->vtbl->process(p, &data), kResultOk);
    (void)t;

    for (int b = 0; b < 2; b++)
        for (int c = 0; c < 2; c++) {
            for (int i = 0; i < n + 2 * guard; i++) {
                float expectIn = i < guard || i >= guard + n ? sentinel : x[i - guard];
                ASSERT_EQ(in[b][c][i], expectIn)
                    << "input bus " << b << " channel " << c << " at " << i - guard;
            }
            // Silenced: exactly the channels the host declared.
            int nSamples = k.numSamples > 0 ? k.numSamples : 0;
            bool declared = b < k.numOutputs && c < k.outChannels && !k.nullOutputs && !k.nullOutChannels;
            for (int i = 0; i < n + 2 * guard; i++) {
                bool inside = i >= guard && i < guard + nSamples;
                float expectOut = declared && inside && (k.outputSilenced || !active) ? 0.0f : sentinel;
                ASSERT_EQ(out[b][c][i], expectOut)
                    << "output bus " << b << " channel " << c << " at " << i - guard;
            }
        }
}

TEST_P(OddBlocks, ReadAndWriteOnlyTheHostsBuffersAndLeaveTheEngine)
{
    activate();
    Reference ref(rate, applied(audible));
    const auto x = noise(64);
    EXPECT_TRUE(sameSamples(blockWith(x, audible), ref.run(x)));
    for (const OddBlock& k : oddBlocks) {
        SCOPED_TRACE(k.name);
        runOddBlock(this, processor.get(), k, true);
        // The engine neither ran nor restarted: the next mono block goes on
        // where the last one ended.
        const auto y = noise(16, 4);
        EXPECT_TRUE(sameSamples(block(y), ref.run(y)));
    }
}

TEST_P(OddBlocks, SilentPathZerosEveryDeclaredOutputChannel)
{
    IComponent* c = component.get();
    ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    ASSERT_EQ(testhost::setActive(c, 1), kResultOk);  // no bus switched on
    for (const OddBlock& k : oddBlocks) {
        SCOPED_TRACE(k.name);
        runOddBlock(this, processor.get(), k, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, Process, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);
INSTANTIATE_TEST_SUITE_P(Editions, OddBlocks, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
