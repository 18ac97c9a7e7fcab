// SPDX-License-Identifier: MIT
// Initialization, the controller's class id, the two mono buses,
// arrangements and activation, as a host drives them.
#include "narrow_arguments.h"
#include "processor_fixture.h"
#include "text.h"

using namespace proctest;
using testhost::query;

namespace {

// The expected id comes from the published table's words for this edition, not from the module, so
// a module that changed its own id everywhere would still fail the comparison.
Uid controllerClassOf(const char* edition)
{
    const published::EditionRow& e = published::editionNamed(edition);
    return published::classId(e.controllerWords);
}

using Lifecycle = ProcessorTest;

// Walks one object through two lifetimes. A second initialize is refused until terminate,
// terminate may be repeated, and the next initialize starts from the defaults.
TEST_P(Lifecycle, InitializeOnceUntilTerminateThenDefaultsAgain)
{
    IComponent* c = component.get();
    EXPECT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    EXPECT_EQ(c->vtbl->initialize(c, host.context()), kResultFalse);
    EXPECT_EQ(host.held(), 0) << "the host context is stored without a reference";

    // Values other than the defaults are loaded here so that the check after the second initialize
    // can tell a fresh start from values that outlived terminate.
    ASSERT_EQ(setState(stateBytes({300.0f, -0.5f, 0.25f})), kResultOk);
    EXPECT_EQ(savedValues(), (Values{300.0f, -0.5f, 0.25f}));
    EXPECT_EQ(c->vtbl->terminate(c), kResultOk);
    // Terminating an object that is already terminated still answers kResultOk, and the initialize
    // after it works as usual.
    EXPECT_EQ(c->vtbl->terminate(c), kResultOk);
    EXPECT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    EXPECT_EQ(savedValues(), defaults);
}

// A null context is answered with kResultOk but does not count as initialization, which is why it
// can be repeated and a real context is still accepted after it.
TEST_P(Lifecycle, InitializeWithoutContextLeavesTheObjectUninitialized)
{
    IComponent* c = component.get();
    EXPECT_EQ(c->vtbl->initialize(c, nullptr), kResultOk);
    EXPECT_EQ(c->vtbl->initialize(c, nullptr), kResultOk);
    EXPECT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    // Now that a real context has been taken, the same null call is refused: being initialized
    // already decides the answer, whatever the context is.
    EXPECT_EQ(c->vtbl->initialize(c, nullptr), kResultFalse);
}

// Compares the id the component reports with two independent sources: the published table and the
// class the module itself lists under the controller category. A host needs the two to agree to
// create the matching controller.
TEST_P(Lifecycle, ControllerClassIdIsThisEditionsController)
{
    TUID cid;
    // Cleared first, so that a call reporting success without writing is compared as zeros and not
    // as leftover stack bytes.
    std::memset(cid, 0, sizeof cid);
    ASSERT_EQ(component->vtbl->getControllerClassId(component.get(), cid), kResultOk);
    Uid expected = controllerClassOf(GetParam().edition);
    EXPECT_TRUE(uidEqual(cid, expected)) << testhost::hex(cid);
    Uid listed;
    ASSERT_TRUE(module->classIdOf("Component Controller Class", &listed));
    EXPECT_TRUE(uidEqual(cid, listed)) << testhost::hex(cid);
    EXPECT_EQ(component->vtbl->getControllerClassId(component.get(), nullptr), kResultFalse);
}

// Calls the processor does not support must answer kNotImplemented and leave their arguments
// alone. The queries beside them have fixed answers: no latency, no tail and no process context
// needed.
TEST_P(Lifecycle, UnsupportedComponentCalls)
{
    IComponent* c = component.get();
    EXPECT_EQ(c->vtbl->setIoMode(c, 0), kNotImplemented);
    RoutingInfo in = {7, 7, 7}, out = {7, 7, 7};
    EXPECT_EQ(c->vtbl->getRoutingInfo(c, &in, &out), kNotImplemented);
    // Six fields of 7 add up to 42, so a field written by the refused call would show as a
    // different sum.
    EXPECT_EQ(in.mediaType + in.busIndex + in.channel + out.mediaType + out.busIndex + out.channel, 42);
    IAudioProcessor* p = processor.get();
    EXPECT_EQ(testhost::setProcessing(p, 1), kNotImplemented);
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, kSample32), kResultOk);
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, kSample64), kNotImplemented);
    // 2 is neither of the two sample sizes, and gets the same answer as the unsupported 64-bit
    // size.
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, 2), kNotImplemented);
    EXPECT_EQ(p->vtbl->getLatencySamples(p), 0u);
    EXPECT_EQ(p->vtbl->getTailSamples(p), kNoTail);
    auto req = query<IProcessContextRequirements>(c, iidIProcessContextRequirements);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->vtbl->getProcessContextRequirements(req.get()), 0u);
}

// One audio bus each way and no event buses. The call returns a plain count with no room for an
// error code, so an unknown type or direction, such as type 2 or direction 2, must give 0.
TEST_P(Lifecycle, BusCounts)
{
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 count;
    };
    const Case cases[] = {{kAudio, kInput, 1},  {kAudio, kOutput, 1}, {kEvent, kInput, 0},
                          {kEvent, kOutput, 0}, {2, kInput, 0},       {kAudio, 2, 0},
                          {-1, kOutput, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(component->vtbl->getBusCount(component.get(), k.type, k.dir), k.count)
            << "type " << k.type << " dir " << k.dir;
}

TEST_P(Lifecycle, BusInfoDescribesOneMonoBusEachWay)
{
    const struct {
        BusDirection dir;
        const char* name;
    } buses[] = {{kInput, "Input"}, {kOutput, "Output"}};
    for (const auto& b : buses) {
        BusInfo info;
        // Filled with a pattern so that a field the call forgot to write cannot pass by happening
        // to be zero.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(component->vtbl->getBusInfo(component.get(), kAudio, b.dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, b.dir);
        EXPECT_EQ(info.channelCount, 1);
        EXPECT_EQ(testhost::ascii(info.name), b.name);
        // Starts at the terminator, index 5 for "Input" and 6 for "Output", and runs to the end of
        // the 128 units. A copy that stopped after the terminator would leave the fill pattern in
        // the tail.
        for (size_t i = std::strlen(b.name); i < 128; i++)
            ASSERT_EQ(info.name[i], 0) << "unit " << i;
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, (uint32)kDefaultActive);
    }
}

// Argument checks shared by getBusInfo and activateBus.
struct BadBus {
    MediaType type;
    BusDirection dir;
    int32 index;
};
// Each row has exactly one thing wrong: the media type, the index or the direction. Index 0 of the
// audio input and of the audio output are the only buses that exist, so 1 and -1 test both sides
// of the range.
const BadBus badBuses[] = {{kEvent, kInput, 0},   {2, kOutput, 0},     {kAudio, kOutput, 1},
                           {kAudio, kOutput, -1}, {kAudio, kInput, 1}, {kAudio, kInput, -1},
                           {kAudio, 2, 0},        {kAudio, -1, 0}};

// A refused query must leave the caller's record byte for byte as it was, and activateBus must
// refuse the same rows with the same code.
TEST_P(Lifecycle, BusQueriesOutOfRangeAreRefusedUntouched)
{
    for (const BadBus& b : badBuses) {
        BusInfo info, before;
        std::memset(&info, 0xAB, sizeof info);
        before = info;
        EXPECT_EQ(component->vtbl->getBusInfo(component.get(), b.type, b.dir, b.index, &info),
                  kInvalidArgument)
            << b.type << "/" << b.dir << "/" << b.index;
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
        EXPECT_EQ(testhost::activateBus(component.get(), b.type, b.dir, b.index, 1), kInvalidArgument);
    }
    // A null record for a bus that exists is a refusal like any null out-pointer.
    EXPECT_EQ(component->vtbl->getBusInfo(component.get(), kAudio, kInput, 0, nullptr), kResultFalse);
    // With both the index and the pointer bad, the answer is kInvalidArgument, so the bus is
    // checked before the pointer. Swapping the two checks would change this result.
    EXPECT_EQ(component->vtbl->getBusInfo(component.get(), kAudio, kOutput, 1, nullptr), kInvalidArgument);
}

// Refused calls change nothing: a second initialize keeps the values and
// the bus switches, and a refused activateBus switches no bus.
TEST_P(Lifecycle, RefusedCallsLeaveTheRecordAlone)
{
    IComponent* c = component.get();
    const auto x = noise(64);
    // Both settings are needed. With the buses on, a wrongly accepted switch to off would silence
    // the block; with them off, wrongly accepted switches to on would let it filter.
    for (TBool on : {0, 1}) {
        SCOPED_TRACE(int(on));
        ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
        ProcessSetup setup = {0, kSample32, 64, rate};
        ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
        ASSERT_EQ(testhost::activateBus(c, kAudio, kInput, 0, on), kResultOk);
        ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, on), kResultOk);
        // Loaded before the refused initialize, so that an initialize which reset the values
        // before refusing would be seen in the saved state.
        ASSERT_EQ(setState(stateBytes(audible)), kResultOk);

        EXPECT_EQ(c->vtbl->initialize(c, host.context()), kResultFalse);
        // Asks for the opposite of the current setting, since repeating the same setting would
        // hide a switch that took effect.
        for (const BadBus& b : badBuses)
            EXPECT_EQ(testhost::activateBus(c, b.type, b.dir, b.index, !on), kInvalidArgument);
        EXPECT_EQ(savedValues(), audible);
        // Activation comes after the refused calls because this is the moment the bus switches are
        // read; activating earlier would hide any damage done to them.
        ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
        // Prefilled with 7, so the silent case passes only if the module really writes zeros to
        // the output.
        std::vector<float> out(64, 7.0f);
        ASSERT_EQ(testhost::processBlock(processor.get(), x.data(), out.data(), 64), kResultOk);
        if (on)
            EXPECT_TRUE(sameSamples(out, Reference(rate, audible).run(x)));
        else
            EXPECT_TRUE(sameSamples(out, std::vector<float>(64, 0.0f)));
        ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
        // Ending the lifetime here lets the initialize at the top of the next pass succeed.
        ASSERT_EQ(c->vtbl->terminate(c), kResultOk);
    }
}

// The counts are numbers of buses, not channels: one stereo bus is a count of 1 with two speaker
// bits, while the array of two is two mono buses. Exactly one mono bus each way is accepted.
TEST_P(Lifecycle, OnlyMonoToMonoArrangementIsAccepted)
{
    // Speaker bits: left and right; 5.1 is left, right, centre, LFE, left and right surround.
    SpeakerArrangement mono = kSpeakerM, stereo = 3, surround51 = 0x3f, empty = 0;
    SpeakerArrangement two[2] = {kSpeakerM, kSpeakerM};
    struct Case {
        SpeakerArrangement* in;
        int32 nIn;
        SpeakerArrangement* out;
        int32 nOut;
        tresult r;
    };
    // A negative count is an invalid argument, while a well-formed request that does not fit is a
    // plain kResultFalse. A count of 1 with null arrays belongs to the second kind and must not be
    // read through.
    const Case cases[] = {
        {&mono, 1, &mono, 1, kResultOk},
        {&stereo, 1, &mono, 1, kResultFalse},
        {&mono, 1, &stereo, 1, kResultFalse},
        {&mono, 1, nullptr, 0, kResultFalse},
        {two, 2, &mono, 1, kResultFalse},
        {&mono, 1, two, 2, kResultFalse},
        {nullptr, 0, nullptr, 0, kResultFalse},
        {&mono, -1, &mono, 1, kInvalidArgument},
        {&mono, 1, &mono, -1, kInvalidArgument},
        {nullptr, 1, nullptr, 1, kResultFalse},
        // Equal on both sides is not enough: the filter is one mono channel.
        {&stereo, 1, &stereo, 1, kResultFalse},
        {&surround51, 1, &surround51, 1, kResultFalse},
        {&empty, 1, &empty, 1, kResultFalse},
        {two, 2, two, 2, kResultFalse},
    };
    // The failure message guards against null arrays itself, since some rows pass them on purpose.
    for (const Case& k : cases)
        EXPECT_EQ(processor->vtbl->setBusArrangements(processor.get(), k.in, k.nIn, k.out, k.nOut), k.r)
            << k.nIn << " in (first 0x" << std::hex << (k.in ? *k.in : 0) << "), " << std::dec << k.nOut
            << " out (first 0x" << std::hex << (k.out ? *k.out : 0) << ")";
}

// Reads the arrangement back from a processor that was never told one, so mono is the fixed answer
// and does not depend on setBusArrangements.
TEST_P(Lifecycle, BusArrangementIsMonoOnBothBusesOnly)
{
    for (BusDirection dir : {kInput, kOutput}) {
        SpeakerArrangement arr = 0;
        EXPECT_EQ(processor->vtbl->getBusArrangement(processor.get(), dir, 0, &arr), kResultOk);
        // Written as a number, bit 19, so the check does not lean on the same constant name the
        // other tests use.
        EXPECT_EQ(arr, 0x80000u);
    }
    const struct {
        BusDirection dir;
        int32 index;
    } bad[] = {{kInput, 1}, {kOutput, -1}, {2, 0}, {-1, 0}};
    for (const auto& b : bad) {
        // A value no valid call would return here, so any write by the refused call is noticed.
        SpeakerArrangement arr = 12345;
        EXPECT_EQ(processor->vtbl->getBusArrangement(processor.get(), b.dir, b.index, &arr),
                  kInvalidArgument);
        EXPECT_EQ(arr, 12345u);
    }
    EXPECT_EQ(processor->vtbl->getBusArrangement(processor.get(), kInput, 0, nullptr), kResultFalse);
    // As with getBusInfo, a bad index outweighs a null pointer.
    EXPECT_EQ(processor->vtbl->getBusArrangement(processor.get(), kInput, 1, nullptr), kInvalidArgument);
}

// setActive(true) fixes whether both buses were on; silence otherwise.
TEST_P(Lifecycle, ActivationFixesWhetherBothBusesAreActive)
{
    IComponent* c = component.get();
    const auto in = noise(64);
    // One bus alone is not enough to filter. The last row passes 2 and 255 because any nonzero
    // byte counts as true; a comparison with 1 would wrongly give silence there.
    const struct {
        TBool input, output;
        bool filters;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}, {2, 255, true}};
    for (const auto& k : cases) {
        // Each row runs a whole lifetime, from initialize to terminate, because initialize is
        // refused on an object that is still initialized.
        ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
        ProcessSetup setup = {0, kSample32, 64, rate};
        ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
        ASSERT_EQ(testhost::activateBus(c, kAudio, kInput, 0, k.input), kResultOk);
        ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, k.output), kResultOk);
        ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
        std::vector<float> out(64, 7.0f);
        ASSERT_EQ(testhost::processBlock(processor.get(), in.data(), out.data(), 64), kResultOk);
        if (k.filters)
            EXPECT_TRUE(sameSamples(out, Reference(rate, defaults).run(in)));
        else
            EXPECT_TRUE(sameSamples(out, std::vector<float>(64, 0.0f)))
                << "input " << int(k.input) << " output " << int(k.output);
        ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
        ASSERT_EQ(c->vtbl->terminate(c), kResultOk);
    }
}

// Active and filtering, as a bus switch finds it.
using FilteringLifecycle = AudibleProcessorTest;

// The fixture's reference keeps its filter memory from block to block, so matching it shows both
// that filtering goes on and that nothing restarted it. The switched-off output takes effect at
// the next setActive(true).
TEST_P(FilteringLifecycle, BusSwitchesAfterActivationWaitForTheNextActivation)
{
    IComponent* c = component.get();
    ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, 0), kResultOk);
    const auto y = noise(128, 2);
    EXPECT_TRUE(sameSamples(block(y), ref->run(y))) << "still filtering, state carried over";

    ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
    const auto x = noise(128);
    EXPECT_TRUE(sameSamples(block(x), ref->run(x))) << "setActive(false) changes nothing";
    // The output was switched off earlier and is taken up here, so the following block is silent
    // although the input bus is still on.
    ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
    EXPECT_TRUE(sameSamples(block(y), std::vector<float>(128, 0.0f)));
}

// A TBool read from a register whose bits above the low byte are set: to
// the module, only the byte counts. Linux's AArch64 convention lets a
// caller pass such a register; Apple-built arm64 code tests the whole of
// it, so a host calling it must widen (host/narrow_arguments.h). setActive(false) is
// passed so, after a bus switch that only a true would take up.
TEST_P(FilteringLifecycle, SetActiveFalseWithStrayUpperBitsIsFalse)
{
    IComponent* c = component.get();
    ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, 0), kResultOk);

    // The low byte is 0 and bit 8 is set: false when read as a byte, true when the whole register
    // is tested.
    uint32_t held = 0x100;
    TBool strayFalse;
    // The empty assembly ties its output to the input's register, so the compiler treats the value
    // as a TBool without ever narrowing it. A plain cast would clear the stray bit and leave
    // nothing to test.
    asm("" : "=r"(strayFalse) : "0"(held));  // the compiler takes the register as it is
    ASSERT_EQ(testhost::setActive(c, strayFalse), kResultOk);
    const auto y = noise(128, 2);
    EXPECT_TRUE(sameSamples(block(y), ref->run(y)))
        << "the false was taken for true: the bus switch was taken up";
}

// A change in a silent block waits in the engine; the first active block
// starts with the new coefficients.
TEST_P(Lifecycle, SilentBlocksLeaveTheEngineAlone)
{
    IComponent* c = component.get();
    ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
    ProcessSetup setup = {0, kSample32, 64, rate};
    ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
    // Only the input is switched on. The output bus stays off, which is what makes the block below
    // silent.
    ASSERT_EQ(testhost::activateBus(c, kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(testhost::setActive(c, 1), kResultOk);

    // A copy, not a reference, because it has to hold the engine as it was before the block; the
    // one taken afterwards refers to the live record.
    const plugin before = recordOf(c)->plugin;
    std::vector<float> in = noise(32), out(32, 5.0f);
    std::vector<float> original = in;
    testhost::ParameterChanges changes;
    // Normalized 1.0 is the top of the coefficient's range and is stored as 1.0. The other two
    // values saved below are the untouched defaults.
    changes.add(lowpassCoeffId, {{0, 1.0}});
    ASSERT_EQ(testhost::processBlock(processor.get(), in.data(), out.data(), 32, changes.changes()),
              kResultOk);
    EXPECT_TRUE(sameSamples(out, std::vector<float>(32, 0.0f)));
    EXPECT_TRUE(sameSamples(in, original)) << "the input is not written";
    // Read from the record: the filter is not run or restarted while
    // silent. Any way back to sound goes through setActive(true), which
    // restarts it, so no output can show what a silent block did to it.
    const plugin& after = recordOf(c)->plugin;
    EXPECT_EQ(std::memcmp(&after.state, &before.state, sizeof before.state), 0);
    EXPECT_EQ(std::memcmp(&after.b0, &before.b0, 3 * sizeof(float)), 0) << "no reset while silent";
    // The host's value is saved even though the block was silent, so parameter queues are read
    // whether or not the filter runs.
    EXPECT_EQ(savedValues(), (Values{1000.0f, 1.0f, 1.0f}));

    // The change reached the engine: with both buses on again, the first
    // block filters with it.
    ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
    // The input switch is still on from before, so the output is the only one left to set.
    ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, 1), kResultOk);
    ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
    // Built fresh because activation starts the filter from rest, here with the changed
    // coefficient already in place.
    Reference ref((float)rate, {1000.0f, 1.0f, 1.0f});
    const auto x = noise(64, 9);
    EXPECT_TRUE(sameSamples(block(x), ref.run(x)));
}

// A rate given to setupProcessing is only noted; setActive(true) hands it to the engine. Parameter
// values survive the change of rate and are not sent again.
TEST_P(Lifecycle, SampleRateReachesTheEngineAtActivation)
{
    activate(44100.0);
    IComponent* c = component.get();
    const auto x = noise(256);
    Reference at44(44100.0f, applied(audible));
    EXPECT_TRUE(sameSamples(blockWith(x, audible), at44.run(x)));

    ProcessSetup setup = {0, kSample32, 256, 96000.0};
    ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
    // The same reference continues at 44100 across the setup call, so this block also shows that
    // the filter was not restarted.
    EXPECT_TRUE(sameSamples(block(x), at44.run(x))) << "a new rate waits for setActive(true)";

    ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
    ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
    // A new reference at the new rate, starting from rest, as the second activation does.
    Reference at96(96000.0f, applied(audible));
    EXPECT_TRUE(sameSamples(block(x), at96.run(x)));
    EXPECT_EQ(processor->vtbl->setupProcessing(processor.get(), nullptr), kResultFalse);
}

// Activated without a usable rate the engine would put NaN or infinity
// into the host's mix: the outputs are silent, the engine is left alone,
// and the next activation with a valid rate filters as usual.
TEST_P(Lifecycle, UnusableActivationRatesGiveSilenceUntilAValidOne)
{
    struct Case {
        const char* name;
        bool setUp;
        double rate;
    };
    // The last three rates are ordinary positive doubles that go bad when narrowed to float: 1e-40
    // lies below the smallest normal float, about 1.2e-38, 1e-50 rounds to zero, and 1e39 exceeds
    // the largest, about 3.4e38. Checking the double alone would let them through.
    const Case cases[] = {
        {"no setupProcessing", false, 0.0},
        {"zero", true, 0.0},
        {"minus zero", true, -0.0},
        {"NaN", true, NAN},
        {"infinity", true, INFINITY},
        {"minus infinity", true, -INFINITY},
        {"negative", true, -48000.0},
        {"subnormal in single precision", true, 1e-40},
        {"zero in single precision", true, 1e-50},
        {"infinite in single precision", true, 1e39},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new object for each case, so no rate from an earlier one remains; the first case
        // depends on setupProcessing never having been called.
        auto other = module->createProcessor();
        ASSERT_TRUE(other);
        IComponent* c = other.get();
        auto p = testhost::query<IAudioProcessor>(c, iidIAudioProcessor);
        ASSERT_EQ(c->vtbl->initialize(c, host.context()), kResultOk);
        if (k.setUp) {
            ProcessSetup setup = {0, kSample32, 64, k.rate};
            ASSERT_EQ(p->vtbl->setupProcessing(p.get(), &setup), kResultOk) << "accepted as given";
        }
        ASSERT_EQ(testhost::activateBus(c, kAudio, kInput, 0, 1), kResultOk);
        ASSERT_EQ(testhost::activateBus(c, kAudio, kOutput, 0, 1), kResultOk);
        // Activation succeeds even with an unusable rate. The host gets no error, and silence is
        // the only outward sign.
        ASSERT_EQ(testhost::setActive(c, 1), kResultOk);

        const plugin before = recordOf(c)->plugin;
        const auto x = noise(32);
        std::vector<float> in = x, out(32, 5.0f);
        testhost::ParameterChanges changes;
        changes.add(lowpassCoeffId, {{0, 1.0}});
        ASSERT_EQ(testhost::processBlock(p.get(), in.data(), out.data(), 32, changes.changes()), kResultOk);
        // An empty block must be accepted in this state as well.
        ASSERT_EQ(testhost::processBlock(p.get(), in.data(), out.data(), 0), kResultOk);
        EXPECT_TRUE(sameSamples(out, std::vector<float>(32, 0.0f)));
        EXPECT_TRUE(sameSamples(in, x)) << "the input is not written";
        // Read from the record, as no output can show it (the next
        // activation restarts the filter): no reset, no filtering.
        const plugin& after = recordOf(c)->plugin;
        EXPECT_EQ(std::memcmp(&after.state, &before.state, 4 * sizeof(float)), 0) << "no reset, no filtering";

        // The host's value is kept, and a valid activation filters with it
        // (so the change waited in the engine).
        testhost::MemoryStream saved;
        // Saved through a stream of its own, because this processor is not the fixture's
        // component.
        ASSERT_EQ(c->vtbl->getState(c, saved.stream()), kResultOk);
        ASSERT_EQ(saved.data().size(), published::stateSize);
        EXPECT_EQ(valuesFromBytes(saved.data().data()), (Values{1000.0f, 1.0f, 1.0f}));
        // The rate is taken up on activation, so the object is deactivated, given a valid rate and
        // activated again. The parameter is not resent, which shows it was kept through the silent
        // period.
        ASSERT_EQ(testhost::setActive(c, 0), kResultOk);
        ProcessSetup setup = {0, kSample32, 64, rate};
        ASSERT_EQ(p->vtbl->setupProcessing(p.get(), &setup), kResultOk);
        ASSERT_EQ(testhost::setActive(c, 1), kResultOk);
        Reference ref((float)rate, {1000.0f, 1.0f, 1.0f});
        EXPECT_TRUE(sameSamples(testhost::processBlock(p.get(), x), ref.run(x)));
        // Each case ends the processor it created before the next one starts.
        testhost::tearDownProcessor(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, Lifecycle, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);
// The alias makes a second suite name with its own tests, and a parameterized suite runs only if
// instantiated under its own name. The line above does not cover these.
INSTANTIATE_TEST_SUITE_P(Editions, FilteringLifecycle, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
