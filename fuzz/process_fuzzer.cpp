// SPDX-License-Identifier: MIT
// process() on any block shape a host may send, interleaved with every
// other slot of every interface the plug-in implements (the processor's,
// the controller's, the factory's) in any order a host could make them,
// active and inactive. The calls that may change what a block gives go to
// the processor under test and to a twin alike; the queries go to the
// processor under test only, and each block must then give both the same
// bits. Nothing outside what the caller gave is written, the results are
// the documented ones, the floating-point modes come back, and the saved
// state stays sound.

#include <cmath>
#include <cstdio>
#include <vector>

#include "fuzz_block.h"
#include "fuzz_host.h"
#include "fuzz_slots.h"
#include "host_objects.h"
#include "process_block.h"

using namespace fuzzhost;

namespace {

double anyRate(FuzzedDataProvider& in)
{
    static const double rates[] = {44100.0,  48000.0,   96000.0, 8000.0, 1.0,  0.0,   -0.0,   -48000.0, NAN,
                                   INFINITY, -INFINITY, 1e-40,   1e-50,  1e39, 1e-30, 3.4e38, 768000.0};
    return in.ConsumeBool() ? rates[in.ConsumeIntegralInRange<size_t>(0, std::size(rates) - 1)]
                            : anyDouble(in);
}

// The processor under test and its twin, each through two interfaces.
struct Pair {
    IComponent* c[2];
    IAudioProcessor* p[2];
};

// The same hostile stream, from the same bytes, given to both.
void setStateOnBoth(FuzzedDataProvider& in, const Pair& pair)
{
    const std::vector<uint8_t> blob = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 48));
    tresult results[2];
    for (int k = 0; k < 2; k++) {
        FuzzedDataProvider same(blob.data(), blob.size());
        HostileStream s(same, same.ConsumeBytes<uint8_t>(same.ConsumeIntegralInRange<size_t>(0, 16)));
        results[k] = pair.c[k]->vtbl->setState(pair.c[k], s.stream());
    }
    FUZZ_CHECK(results[0] == results[1]);
}

// setupProcessing at any rate, on both.
void setUpBoth(FuzzedDataProvider& in, const Pair& pair, Session& session)
{
    ProcessSetup setup{0, kSample32, 4096, anyRate(in)};
    if (session.trace)
        std::fprintf(stderr, "setupProcessing %.17g\n", setup.sampleRate);
    for (IAudioProcessor* p : pair.p)
        FUZZ_CHECK(p->vtbl->setupProcessing(p, &setup) == kResultOk);
    session.setupRate = (float)setup.sampleRate;
}

// Deactivated, terminated and initialized again, both.
void reinitializeBoth(const Pair& pair, FUnknown* context)
{
    for (IComponent* c : pair.c) {
        c->vtbl->setActive(c, 0);
        c->vtbl->terminate(c);
        FUZZ_CHECK(c->vtbl->initialize(c, context) == kResultOk);
    }
}

// Calls that may change what a block gives, made to both alike.
void callBoth(FuzzedDataProvider& in, int op, const Pair& pair, Session& session, bool& initialized,
              FUnknown* context)
{
    switch (op) {
    case 0: setUpBoth(in, pair, session); break;
    case 1: {
        const bool on = in.ConsumeBool();
        if (session.trace)
            std::fprintf(stderr, "setActive %d\n", on);
        for (IComponent* c : pair.c)
            c->vtbl->setActive(c, on);
        if (on) {
            session.activeRate = session.setupRate;
            session.inputsWild = false;  // the filter restarts from rest
        }
        break;
    }
    case 2: {
        const BusDirection dir = in.ConsumeBool() ? kInput : kOutput;
        const int32 index = in.ConsumeIntegralInRange<int32>(-1, 1);
        const TBool state = in.ConsumeBool();
        for (IComponent* c : pair.c)
            c->vtbl->activateBus(c, kAudio, dir, index, state);
        break;
    }
    case 3: setStateOnBoth(in, pair); break;
    case 4: {
        SpeakerArrangement a[2] = {in.ConsumeIntegral<uint64_t>(), kSpeakerM};
        const int32 ins = in.ConsumeIntegralInRange<int32>(-1, 2),
                    outs = in.ConsumeIntegralInRange<int32>(-1, 1);
        for (IAudioProcessor* p : pair.p)
            p->vtbl->setBusArrangements(p, a, ins, a + 1, outs);
        break;
    }
    case 5:
        reinitializeBoth(pair, context);
        initialized = true;
        session.setupRate = 0.0f;
        break;
    default: {
        const bool on = in.ConsumeBool();
        const int32 mode = in.ConsumeIntegralInRange<int32>(-1, 3);
        for (int k = 0; k < 2; k++) {
            FUZZ_CHECK(pair.p[k]->vtbl->setProcessing(pair.p[k], on) == kNotImplemented);
            FUZZ_CHECK(pair.c[k]->vtbl->setIoMode(pair.c[k], mode) == kNotImplemented);
        }
        break;
    }
    }
}

// One of the slots that must not change what a block gives.
void callOne(FuzzedDataProvider& in, Objects& o, bool initialized)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: checkSavedState(o.component, initialized); break;
    case 1: callProcessorQuery(in, o); break;
    case 2: callControllerSlot(in, o); break;
    default: callFactorySlot(in, o); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    loadModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const testhost::Module& m = anyModule(in);
    testhost::HostContext host;
    testhost::ComponentHandler handler;
    auto subject = m.createProcessor(), twin = m.createProcessor();
    FUZZ_CHECK(subject && twin);
    auto processor = testhost::query<IAudioProcessor>(subject.get(), iidIAudioProcessor);
    auto twinProcessor = testhost::query<IAudioProcessor>(twin.get(), iidIAudioProcessor);
    auto requirements =
        testhost::query<IProcessContextRequirements>(subject.get(), iidIProcessContextRequirements);
    auto controller = m.createController();
    FUZZ_CHECK(processor && twinProcessor && requirements && controller);
    auto midiMapping = testhost::query<IMidiMapping>(controller.get(), iidIMidiMapping);
    FUZZ_CHECK(midiMapping);
    FUZZ_CHECK(controller->vtbl->initialize(controller.get(), host.context()) == kResultOk);
    Objects o{subject.get(),
              processor.get(),
              requirements.get(),
              controller.get(),
              midiMapping.get(),
              true,
              m.factory(),
              host.context(),
              &handler,
              {},
              {}};
    FUZZ_CHECK(m.classIdOf("Audio Module Class", &o.processorCid));
    FUZZ_CHECK(m.classIdOf("Component Controller Class", &o.controllerCid));
    const Pair pair{{subject.get(), twin.get()}, {processor.get(), twinProcessor.get()}};

    // Most inputs start from the set-up a host makes; the rest from nothing.
    Session session;
    bool initialized = in.ConsumeIntegralInRange<uint8_t>(0, 3) != 0;
    if (initialized) {
        const double rate = anyRate(in);
        if (session.trace)
            std::fprintf(stderr, "set up at %.17g\n", rate);
        for (IComponent* c : pair.c)
            FUZZ_CHECK(testhost::setUpProcessor(c, host.context(), rate, 4096) == kResultOk);
        session.setupRate = session.activeRate = (float)rate;
    }

    for (int op = 0; op < 64 && in.remaining_bytes() > 0; op++) {
        const int k = in.ConsumeIntegralInRange<uint8_t>(0, 15);
        if (k < 7)
            callBoth(in, k, pair, session, initialized, host.context());
        else if (k < 9)
            callOne(in, o, initialized);
        else
            runBlock(in, pair.p[0], pair.p[1], session);
    }
    checkSavedState(subject.get(), initialized);
    for (IComponent* c : pair.c)
        testhost::tearDownProcessor(c);
    controller->vtbl->setComponentHandler(controller.get(), nullptr);
    controller->vtbl->terminate(controller.get());
    return 0;
}
