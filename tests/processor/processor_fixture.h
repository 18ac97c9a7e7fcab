// Shared set-up for the processor tests: each test runs once per edition,
// against the built module loaded at run time, with a reference copy of
// the filter engine to predict the exact output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "edition_tests.h"
#include "host_objects.h"
#include "memory_stream.h"
#include "module.h"
#include "module_paths.h"
#include "parameter_changes.h"
#include "plugin.h"
#include "process_block.h"
#include "processor.h"
#include "test_constants.h"
#include "vst3.h"

namespace proctest {

using published::cutoffId;
using published::cutoffLogRatio;
using published::inputCoeffId;
using published::lowpassCoeffId;

inline double cutoffNormalized(double hz) { return std::log(hz / 20.0) / cutoffLogRatio; }
inline double coeffNormalized(double c) { return (c + 1.0) / 2.0; }
inline float cutoffPlain(double normalized) { return (float)(20.0 * std::exp(normalized * cutoffLogRatio)); }

struct Values {
    float cutoff, inputCoeff, lowpassCoeff;
    bool operator==(const Values&) const = default;
};
inline constexpr Values defaults = {1000.0f, 1.0f, 0.0f};
// The values the processor stores for queue points that aim at v.
inline Values applied(Values v)
{
    return {cutoffPlain(cutoffNormalized(v.cutoff)), (float)(-1.0 + 2.0 * coeffNormalized(v.inputCoeff)),
            (float)(-1.0 + 2.0 * coeffNormalized(v.lowpassCoeff))};
}
inline void PrintTo(const Values& v, std::ostream* os)
{
    *os << "(" << v.cutoff << ", " << v.inputCoeff << ", " << v.lowpassCoeff << ")";
}

// The 12 state bytes: three little-endian floats.
inline std::vector<uint8_t> stateBytes(Values v)
{
    std::vector<uint8_t> out(published::stateSize);
    const float f[3] = {v.cutoff, v.inputCoeff, v.lowpassCoeff};
    for (int i = 0; i < 3; i++) {
        uint32_t bits;
        std::memcpy(&bits, &f[i], 4);
        for (int b = 0; b < 4; b++)
            out[4 * i + b] = (uint8_t)(bits >> (8 * b));
    }
    return out;
}
inline std::vector<uint8_t> stateBits(uint32_t a, uint32_t b, uint32_t c)
{
    Values v;
    std::memcpy(&v.cutoff, &a, 4);
    std::memcpy(&v.inputCoeff, &b, 4);
    std::memcpy(&v.lowpassCoeff, &c, 4);
    return stateBytes(v);
}
inline Values valuesFromBytes(const uint8_t* p)
{
    float f[3];
    for (int i = 0; i < 3; i++) {
        uint32_t bits = p[4 * i] | p[4 * i + 1] << 8 | p[4 * i + 2] << 16 | (uint32_t)p[4 * i + 3] << 24;
        std::memcpy(&f[i], &bits, 4);
    }
    return {f[0], f[1], f[2]};
}

// Deterministic noise in [-1, 1).
inline std::vector<float> noise(size_t n, uint32_t seed = 1)
{
    std::vector<float> x(n);
    for (auto& s : x) {
        seed = seed * 1664525u + 1013904223u;
        s = (float)((seed >> 8) * (1.0 / 8388608.0) - 1.0);
    }
    return x;
}

// Equal sample for sample, bit for bit (+0 and -0 counted equal).
inline ::testing::AssertionResult sameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); i++)
        if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// The filter engine run directly: what the processor must produce.
struct Reference {
    plugin p{};
    Reference(float rate, Values v)
    {
        plugin_init(&p);
        plugin_set_sample_rate(&p, rate);
        set(v);
        plugin_reset(&p);
    }
    // Raises the engine's change flag, as an applied parameter does.
    void set(Values v)
    {
        plugin_set_parameter(&p, parameterCutoff, v.cutoff);
        plugin_set_parameter(&p, parameterInputCoeff, v.inputCoeff);
        plugin_set_parameter(&p, parameterLowpassCoeff, v.lowpassCoeff);
    }
    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> out(in.size());
        plugin_process(&p, in.data(), out.data(), (uint32_t)in.size());
        return out;
    }
};

// The record behind the component, for the few observations that nothing
// a host calls can show: holding the lock for a chosen time, the sync
// flags where both copies agree, the audio thread's own copy, the filter
// while no output is played. Each use says why.
inline pluginInstance* recordOf(IComponent* c) { return pluginFromComponent(c); }
inline void holdLock(IComponent* c)
{
    __atomic_exchange_n(&recordOf(c)->syncLock, (uint8)1, __ATOMIC_SEQ_CST);
}
inline void freeLock(IComponent* c)
{
    __atomic_exchange_n(&recordOf(c)->syncLock, (uint8)0, __ATOMIC_SEQ_CST);
}

// One edition's module, printed by its name in test names and messages.
class ProcessorTest : public ::testing::TestWithParam<testhost::ModuleFile> {
protected:
    static constexpr double rate = 48000.0;

    void SetUp() override
    {
        module = std::make_unique<testhost::Module>(GetParam().path);
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_TRUE(module->entered());
        component = module->createProcessor();
        ASSERT_TRUE(component);
        processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
        ASSERT_TRUE(processor);
    }
    void TearDown() override
    {
        processor.reset();
        component.reset();
        module.reset();
    }

    // Initialized, mono, set up, both buses on, active.
    void activate(double sampleRate = rate)
    {
        const char* step = nullptr;
        ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), sampleRate, 4096, &step),
                  kResultOk)
            << step;
    }

    tresult setState(const std::vector<uint8_t>& bytes)
    {
        testhost::MemoryStream s(bytes);
        return component->vtbl->setState(component.get(), s.stream());
    }
    Values savedValues()
    {
        testhost::MemoryStream s;
        EXPECT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
        EXPECT_EQ(s.data().size(), published::stateSize);
        if (s.data().size() < published::stateSize)
            return {NAN, NAN, NAN};
        return valuesFromBytes(s.data().data());
    }
    std::vector<float> block(const std::vector<float>& in, IParameterChanges* changes = nullptr)
    {
        tresult r = kResultFalse;
        auto out = testhost::processBlock(processor.get(), in, changes, &r);
        EXPECT_EQ(r, kResultOk);
        return out;
    }
    // A block whose queues set all three values at offset 0.
    std::vector<float> blockWith(const std::vector<float>& in, Values v)
    {
        testhost::ParameterChanges changes;
        changes.add(cutoffId, {{0, cutoffNormalized(v.cutoff)}});
        changes.add(inputCoeffId, {{0, coeffNormalized(v.inputCoeff)}});
        changes.add(lowpassCoeffId, {{0, coeffNormalized(v.lowpassCoeff)}});
        return block(in, changes.changes());
    }

    testhost::HostContext host;
    std::unique_ptr<testhost::Module> module;
    testhost::Ref<IComponent> component;
    testhost::Ref<IAudioProcessor> processor;
};

// Values whose lowpass part makes the filter state show in the output.
inline constexpr Values audible = {2000.0f, 0.5f, 1.0f};

// Active, with the audible values applied and one block run, so that the
// filter carries state; ref has followed the same signal.
class AudibleProcessorTest : public ProcessorTest {
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        activate();
        ref = std::make_unique<Reference>(rate, applied(audible));
        const auto x = noise(64);
        ASSERT_TRUE(sameSamples(blockWith(x, audible), ref->run(x)));
    }
    std::unique_ptr<Reference> ref;
};

}  // namespace proctest
