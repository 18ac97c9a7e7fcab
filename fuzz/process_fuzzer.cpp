// SPDX-License-Identifier: MIT
// process() on any block shape a host may send (bus and channel counts,
// null pointers, in-place buffers, hostile samples) with any parameter
// queues, interleaved with state calls, activation changes and setups at
// odd rates. Nothing outside the host's output buffers is written, the
// floating-point modes come back, and the saved state stays sound.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "float_modes.h"
#include "fuzz_host.h"
#include "host_objects.h"
#include "parameter_changes.h"
#include "process_block.h"

using namespace fuzzhost;

namespace {

constexpr int guard = 8;
constexpr uint32_t guardBits = 0x7FA5A5A5;  // a NaN pattern no filter writes by chance
constexpr int maxBuses = 3, maxChannels = 3;

// One channel buffer with guard samples on both sides.
struct Channel {
    bool output = false;
    std::vector<float> samples;  // guard + n + guard
    std::vector<float> before;   // copy taken before process
    float* start() { return samples.data() + guard; }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool guardsIntact(const Channel& ch, size_t n)
{
    for (size_t i = 0; i < ch.samples.size(); i++)
        if (i < guard || i >= guard + n) {
            uint32_t bits;
            std::memcpy(&bits, &ch.samples[i], 4);
            if (bits != guardBits)
                return false;
        }
    return true;
}

// What the host side knows about the processor: the rate it was set up
// with, the rate of the last activation, and whether any input since then
// was infinite, NaN or huge.
struct Session {
    float setupRate = 0.0f;  // initialize starts from 0
    float activeRate = 0.0f;
    bool inputsWild = false;
    bool trace = std::getenv("IIR1_FUZZ_TRACE") != nullptr;  // prints each step, for a found input
};

void runBlock(FuzzedDataProvider& in, IAudioProcessor* p, Session& session)
{
    int32 numSamples;
    switch (in.ConsumeIntegralInRange<uint8_t>(0, 15)) {
    case 0: numSamples = 0; break;
    case 1: numSamples = -in.ConsumeIntegralInRange<int32>(1, std::numeric_limits<int32>::max()); break;
    case 2: numSamples = std::numeric_limits<int32>::min(); break;
    default: numSamples = in.ConsumeIntegralInRange<int32>(1, 300); break;
    }
    const size_t n = numSamples > 0 ? (size_t)numSamples : 0;
    float guardValue;
    std::memcpy(&guardValue, &guardBits, 4);

    // Buses and channels; a channel's buffer exists whenever its pointer is
    // not null, since a host passes real buffers of numSamples behind them.
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<Channel*> inputChannels;  // read-only for the plug-in unless also an output
    std::vector<std::vector<float*>> pointerArrays;
    pointerArrays.reserve(2 * maxBuses);
    AudioBusBuffers buses[2][maxBuses] = {};
    int32 busCount[2];
    bool nullBusArray[2];
    Channel* firstInput = nullptr;
    for (int dir = 0; dir < 2; dir++) {
        busCount[dir] = in.ConsumeIntegralInRange<int32>(0, maxBuses);
        nullBusArray[dir] =
            busCount[dir] == 0 ? in.ConsumeBool() : in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0;
        for (int b = 0; b < busCount[dir]; b++) {
            AudioBusBuffers& bus = buses[dir][b];
            bus.numChannels = in.ConsumeIntegralInRange<int32>(-1, maxChannels);
            if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
                continue;  // null channel array
            pointerArrays.emplace_back(maxChannels, nullptr);
            std::vector<float*>& ptrs = pointerArrays.back();
            for (int c = 0; c < bus.numChannels; c++) {
                if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
                    continue;  // null channel
                if (dir == 1 && firstInput && in.ConsumeBool()) {
                    ptrs[c] = firstInput->start();  // in place
                    continue;
                }
                auto ch = std::make_unique<Channel>();
                ch->output = dir == 1;
                ch->samples.assign(n + 2 * guard, guardValue);
                for (size_t i = 0; i < n; i++) {
                    const float x = dir == 0 ? anySample(in) : 0.0f;
                    session.inputsWild = session.inputsWild || !(std::fabs(x) <= 1e6f);
                    ch->samples[guard + i] = x;
                }
                ptrs[c] = ch->start();
                if (dir == 0) {
                    inputChannels.push_back(ch.get());
                    if (!firstInput)
                        firstInput = ch.get();
                }
                channels.push_back(std::move(ch));
            }
            bus.channelBuffers32 = ptrs.data();
        }
    }
    for (auto& ch : channels)
        ch->before = ch->samples;

    // Parameter queues with any ids, points, offsets and values.
    testhost::ParameterChanges changes;
    const int queues = in.ConsumeIntegralInRange<int>(0, 4);
    for (int q = 0; q < queues; q++) {
        if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0) {
            changes.addNull();
            continue;
        }
        const ParamID id = anyId(in);
        std::vector<testhost::ScriptedPoint> points;
        const int count = in.ConsumeIntegralInRange<int>(0, 4);
        for (int k = 0; k < count; k++) {
            const int32 offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(0, (int32)n)
                                                  : in.ConsumeIntegral<int32>();
            points.push_back({offset, anyDouble(in)});
        }
        testhost::ParamValueQueue& queue = changes.add(id, points);
        switch (in.ConsumeIntegralInRange<uint8_t>(0, 7)) {
        case 0: queue.failPoint = in.ConsumeIntegralInRange<int32>(0, 4); break;
        case 1: queue.failAllPoints = true; break;
        case 2: queue.reportedCount = in.ConsumeIntegralInRange<int32>(0, 6); break;
        default: break;
        }
    }
    if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
        changes.reportedCount = in.ConsumeIntegralInRange<int32>(0, 8);

    ProcessData data{};
    data.processMode = 0;
    data.symbolicSampleSize = kSample32;
    data.numSamples = numSamples;
    data.numInputs = busCount[0];
    data.numOutputs = busCount[1];
    data.inputs = nullBusArray[0] ? nullptr : buses[0];
    data.outputs = nullBusArray[1] ? nullptr : buses[1];
    data.inputParameterChanges = in.ConsumeIntegralInRange<uint8_t>(0, 7) == 0 ? nullptr : changes.changes();

    const float_modes::Word modes = float_modes::flushModes;
    const float_modes::Word callerModes = (float_modes::read() & ~modes) |
        (in.ConsumeBool() ? float_modes::flushResults : 0) |
        (in.ConsumeBool() ? float_modes::flushInputs : 0);
    float_modes::write(callerModes);
    if (session.trace) {
        std::fprintf(stderr, "process %d samples, %d/%d buses%s%s, %d queues\n", numSamples, busCount[0],
                     busCount[1], data.inputs ? "" : ", null inputs", data.outputs ? "" : ", null outputs",
                     changes.size());
        for (int q = 0; q < changes.size(); q++)
            if (const testhost::ParamValueQueue* e = changes.entry(q))
                for (const testhost::ScriptedPoint& pt : e->points)
                    std::fprintf(stderr, "  id %08x offset %d value %.17g\n", e->id, pt.sampleOffset,
                                 pt.value);
    }
    FUZZ_CHECK(p->vtbl->process(p, &data) == kResultOk);
    FUZZ_CHECK((float_modes::read() & modes) == (callerModes & modes));
    float_modes::write(callerModes & ~modes);

    // Without a usable activation rate every output is silent; with a rate
    // a host may run at and tame input, every output is finite. (Beyond
    // about 2e-38 Hz and 1.7e38 Hz the engine's reciprocal of the rate
    // flushes to zero; there only memory safety is checked.)
    const float rate = session.activeRate;
    const bool usable = rate >= FLT_MIN && rate <= FLT_MAX;
    const bool hostRate = rate >= 1.0f && rate <= 1e9f;
    for (auto& ch : channels) {
        FUZZ_CHECK(guardsIntact(*ch, n));
        for (size_t i = 0; i < n; i++) {
            const float y = ch->samples[guard + i];
            if (ch->output && !usable)
                FUZZ_CHECK(y == 0.0f);
            if (ch->output && hostRate && !session.inputsWild)
                FUZZ_CHECK(std::isfinite(y));
        }
    }
    // An input that is not also an output is only read.
    for (Channel* ch : inputChannels) {
        bool alsoOutput = false;
        for (int b = 0; b < busCount[1]; b++)
            for (int c = 0; c < buses[1][b].numChannels && buses[1][b].channelBuffers32; c++)
                alsoOutput = alsoOutput || buses[1][b].channelBuffers32[c] == ch->start();
        if (!alsoOutput)
            FUZZ_CHECK(sameBits(ch->samples, ch->before));
    }
}

double anyRate(FuzzedDataProvider& in)
{
    static const double rates[] = {44100.0,  48000.0,   96000.0, 8000.0, 1.0,  0.0,   -0.0,   -48000.0, NAN,
                                   INFINITY, -INFINITY, 1e-40,   1e-50,  1e39, 1e-30, 3.4e38, 768000.0};
    return in.ConsumeBool() ? rates[in.ConsumeIntegralInRange<size_t>(0, std::size(rates) - 1)]
                            : anyDouble(in);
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
    auto component = m.createProcessor();
    FUZZ_CHECK(component);
    IComponent* c = component.get();
    auto processor = testhost::query<IAudioProcessor>(c, iidIAudioProcessor);
    FUZZ_CHECK(processor);
    IAudioProcessor* p = processor.get();

    // Most inputs start from the set-up a host makes; the rest from nothing.
    Session session;
    bool initialized = in.ConsumeIntegralInRange<uint8_t>(0, 3) != 0;
    if (initialized) {
        const double rate = anyRate(in);
        if (session.trace)
            std::fprintf(stderr, "set up at %.17g\n", rate);
        FUZZ_CHECK(testhost::setUpProcessor(c, host.context(), rate, 4096) == kResultOk);
        session.setupRate = session.activeRate = (float)rate;
    }

    for (int op = 0; op < 64 && in.remaining_bytes() > 0; op++) {
        switch (in.ConsumeIntegralInRange<uint8_t>(0, 15)) {
        case 0: {
            ProcessSetup setup{0, kSample32, 4096, anyRate(in)};
            if (session.trace)
                std::fprintf(stderr, "setupProcessing %.17g\n", setup.sampleRate);
            FUZZ_CHECK(p->vtbl->setupProcessing(p, &setup) == kResultOk);
            session.setupRate = (float)setup.sampleRate;
            break;
        }
        case 1: {
            const bool on = in.ConsumeBool();
            if (session.trace)
                std::fprintf(stderr, "setActive %d\n", on);
            c->vtbl->setActive(c, on);
            if (on) {
                session.activeRate = session.setupRate;
                session.inputsWild = false;  // the filter restarts from rest
            }
            break;
        }
        case 2:
            c->vtbl->activateBus(c, kAudio, in.ConsumeBool() ? kInput : kOutput,
                                 in.ConsumeIntegralInRange<int32>(-1, 1), in.ConsumeBool());
            break;
        case 3: {
            HostileStream s(in, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 16)));
            c->vtbl->setState(c, s.stream());
            break;
        }
        case 4: checkSavedState(c, initialized); break;
        case 5: {
            SpeakerArrangement a[2] = {in.ConsumeIntegral<uint64_t>(), kSpeakerM};
            p->vtbl->setBusArrangements(p, a, in.ConsumeIntegralInRange<int32>(-1, 2), a + 1,
                                        in.ConsumeIntegralInRange<int32>(-1, 1));
            break;
        }
        case 6:
            c->vtbl->setActive(c, 0);
            c->vtbl->terminate(c);
            FUZZ_CHECK(c->vtbl->initialize(c, host.context()) == kResultOk);
            initialized = true;
            session.setupRate = 0.0f;
            break;
        default: runBlock(in, p, session); break;
        }
    }
    checkSavedState(c, initialized);
    testhost::tearDownProcessor(c);
    return 0;
}
