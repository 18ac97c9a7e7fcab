// SPDX-License-Identifier: MIT
#include "fuzz_block.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "float_modes.h"
#include "parameter_changes.h"

namespace fuzzhost {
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

// Everything one call is given. A channel's buffer exists whenever its
// pointer is not null, since a host passes real buffers of numSamples
// behind them.
struct Block {
    int32 numSamples = 0;
    size_t n = 0;
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<Channel*> inputChannels;  // read-only for the plug-in unless also an output
    std::vector<std::vector<float*>> pointerArrays;
    AudioBusBuffers buses[2][maxBuses] = {};
    int32 busCount[2] = {0, 0};
    bool nullBusArray[2] = {false, false};
    Channel* firstInput = nullptr;
    testhost::ParameterChanges changes;
    bool nullChanges = false;
    bool tame = false;  // samples in [-1, 1], whose sums show a state that differs
    float_modes::Word callerModes = 0;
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

int32 anyBlockLength(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<uint8_t>(0, 15)) {
    case 0: return 0;
    case 1: return -in.ConsumeIntegralInRange<int32>(1, std::numeric_limits<int32>::max());
    case 2: return std::numeric_limits<int32>::min();
    default: return in.ConsumeIntegralInRange<int32>(1, 300);
    }
}

// A new channel of direction dir, inputs filled from the input.
Channel* addChannel(FuzzedDataProvider& in, Block& b, int dir, Session& session)
{
    float guardValue;
    std::memcpy(&guardValue, &guardBits, 4);
    auto ch = std::make_unique<Channel>();
    ch->output = dir == 1;
    ch->samples.assign(b.n + 2 * guard, guardValue);
    for (size_t i = 0; i < b.n; i++) {
        const float x = dir != 0 ? 0.0f
            : b.tame             ? in.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f)
                                 : anySample(in);
        session.inputsWild = session.inputsWild || !(std::fabs(x) <= 1e6f);
        ch->samples[guard + i] = x;
    }
    if (dir == 0) {
        b.inputChannels.push_back(ch.get());
        if (!b.firstInput)
            b.firstInput = ch.get();
    }
    b.channels.push_back(std::move(ch));
    return b.channels.back().get();
}

void addBus(FuzzedDataProvider& in, Block& b, int dir, AudioBusBuffers& bus, Session& session)
{
    bus.numChannels = in.ConsumeIntegralInRange<int32>(-1, maxChannels);
    if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
        return;  // null channel array
    b.pointerArrays.emplace_back(maxChannels, nullptr);
    std::vector<float*>& ptrs = b.pointerArrays.back();
    for (int c = 0; c < bus.numChannels; c++) {
        if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
            continue;  // null channel
        if (dir == 1 && b.firstInput && in.ConsumeBool())
            ptrs[c] = b.firstInput->start();  // in place
        else
            ptrs[c] = addChannel(in, b, dir, session)->start();
    }
    bus.channelBuffers32 = ptrs.data();
}

void addQueues(FuzzedDataProvider& in, Block& b)
{
    const int queues = in.ConsumeIntegralInRange<int>(0, 4);
    for (int q = 0; q < queues; q++) {
        if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0) {
            b.changes.addNull();
            continue;
        }
        const ParamID id = anyId(in);
        std::vector<testhost::ScriptedPoint> points;
        const int count = in.ConsumeIntegralInRange<int>(0, 4);
        for (int k = 0; k < count; k++) {
            const int32 offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(0, (int32)b.n)
                                                  : in.ConsumeIntegral<int32>();
            points.push_back({offset, anyDouble(in)});
        }
        testhost::ParamValueQueue& queue = b.changes.add(id, points);
        switch (in.ConsumeIntegralInRange<uint8_t>(0, 7)) {
        case 0: queue.failPoint = in.ConsumeIntegralInRange<int32>(0, 4); break;
        case 1: queue.failAllPoints = true; break;
        case 2: queue.reportedCount = in.ConsumeIntegralInRange<int32>(0, 6); break;
        default: break;
        }
    }
    if (in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0)
        b.changes.reportedCount = in.ConsumeIntegralInRange<int32>(0, 8);
}

void buildBlock(FuzzedDataProvider& in, Block& b, Session& session)
{
    b.numSamples = anyBlockLength(in);
    b.tame = in.ConsumeBool();
    b.n = b.numSamples > 0 ? (size_t)b.numSamples : 0;
    b.pointerArrays.reserve(2 * maxBuses);
    for (int dir = 0; dir < 2; dir++) {
        b.busCount[dir] = in.ConsumeIntegralInRange<int32>(0, maxBuses);
        b.nullBusArray[dir] =
            b.busCount[dir] == 0 ? in.ConsumeBool() : in.ConsumeIntegralInRange<uint8_t>(0, 15) == 0;
        for (int k = 0; k < b.busCount[dir]; k++)
            addBus(in, b, dir, b.buses[dir][k], session);
    }
    for (auto& ch : b.channels)
        ch->before = ch->samples;
    addQueues(in, b);
    b.nullChanges = in.ConsumeIntegralInRange<uint8_t>(0, 7) == 0;
    b.callerModes = (float_modes::read() & ~float_modes::flushModes) |
        (in.ConsumeBool() ? float_modes::flushResults : 0) |
        (in.ConsumeBool() ? float_modes::flushInputs : 0);
}

void traceBlock(const Block& b)
{
    std::fprintf(stderr, "process %d samples, %d/%d buses%s%s, %d queues\n", b.numSamples, b.busCount[0],
                 b.busCount[1], b.nullBusArray[0] ? ", null inputs" : "",
                 b.nullBusArray[1] ? ", null outputs" : "", b.changes.size());
    for (int q = 0; q < b.changes.size(); q++)
        if (const testhost::ParamValueQueue* e = b.changes.entry(q))
            for (const testhost::ScriptedPoint& pt : e->points)
                std::fprintf(stderr, "  id %08x offset %d value %.17g\n", e->id, pt.sampleOffset, pt.value);
}

// The block through p from the samples it was built with; every buffer's
// bits after the call.
std::vector<std::vector<float>> processOn(IAudioProcessor* p, Block& b)
{
    for (auto& ch : b.channels)
        std::memcpy(ch->samples.data(), ch->before.data(), ch->before.size() * sizeof(float));
    ProcessData data{};
    data.processMode = 0;
    data.symbolicSampleSize = kSample32;
    data.numSamples = b.numSamples;
    data.numInputs = b.busCount[0];
    data.numOutputs = b.busCount[1];
    data.inputs = b.nullBusArray[0] ? nullptr : b.buses[0];
    data.outputs = b.nullBusArray[1] ? nullptr : b.buses[1];
    data.inputParameterChanges = b.nullChanges ? nullptr : b.changes.changes();
    const float_modes::Word modes = float_modes::flushModes;
    float_modes::write(b.callerModes);
    FUZZ_CHECK(p->vtbl->process(p, &data) == kResultOk);
    FUZZ_CHECK((float_modes::read() & modes) == (b.callerModes & modes));
    float_modes::write(b.callerModes & ~modes);
    std::vector<std::vector<float>> after;
    for (auto& ch : b.channels)
        after.push_back(ch->samples);
    return after;
}

bool isOutput(const Block& b, Channel* ch)
{
    for (int k = 0; k < b.busCount[1]; k++)
        for (int c = 0; c < b.buses[1][k].numChannels && b.buses[1][k].channelBuffers32; c++)
            if (b.buses[1][k].channelBuffers32[c] == ch->start())
                return true;
    return false;
}

// Without a usable activation rate every output is silent; with a rate a
// host may run at and tame input, every output is finite. (Beyond about
// 2e-38 Hz and 1.7e38 Hz the engine's reciprocal of the rate flushes to
// zero; there only memory safety is checked.) An input that is not also
// an output is only read.
void checkOutputs(Block& b, const Session& session)
{
    const float rate = session.activeRate;
    const bool usable = rate >= FLT_MIN && rate <= FLT_MAX;
    const bool hostRate = rate >= 1.0f && rate <= 1e9f;
    for (auto& ch : b.channels) {
        FUZZ_CHECK(guardsIntact(*ch, b.n));
        for (size_t i = 0; i < b.n; i++) {
            const float y = ch->samples[guard + i];
            if (ch->output && !usable)
                FUZZ_CHECK(y == 0.0f);
            if (ch->output && hostRate && !session.inputsWild)
                FUZZ_CHECK(std::isfinite(y));
        }
    }
    for (Channel* ch : b.inputChannels)
        if (!isOutput(b, ch))
            FUZZ_CHECK(sameBits(ch->samples, ch->before));
}

}  // namespace

void runBlock(FuzzedDataProvider& in, IAudioProcessor* subject, IAudioProcessor* twin, Session& session)
{
    Block b;
    buildBlock(in, b, session);
    if (session.trace)
        traceBlock(b);
    const std::vector<std::vector<float>> twinOut = processOn(twin, b);
    const std::vector<std::vector<float>> out = processOn(subject, b);
    for (size_t k = 0; k < out.size(); k++)
        FUZZ_CHECK(sameBits(out[k], twinOut[k]));  // no call made to the subject alone changed its output
    checkOutputs(b, session);
}

}  // namespace fuzzhost
