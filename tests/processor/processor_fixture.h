// SPDX-License-Identifier: MIT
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
#include "parameter_list.h"
#include "plugin.h"
#include "process_block.h"
#include "processor.h"
#include "state_values.h"
#include "test_constants.h"
#include "test_noise.h"
#include "vst3.h"

namespace proctest {

using published::cutoffId;
using published::inputCoeffId;
using published::lowpassCoeffId;

using statecodec::coeffNormalized;
using statecodec::cutoffNormalized;
using statecodec::cutoffPlain;
using statecodec::normalizedOf;
using statecodec::plainOf;
using statecodec::stateBits;
using statecodec::stateBytes;
using statecodec::Values;
using statecodec::valuesFromBytes;

inline const Values defaults;
// The values the processor stores for queue points that aim at v.
inline Values applied(Values v)
{
    for (int i = 0; i < parameterCount; ++i)
        v[i] = plainOf(i, normalizedOf(i, v[i]));
    return v;
}

using testsignal::noise;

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
    void set(const Values& v)
    {
        for (int i = 0; i < parameterCount; ++i)
            plugin_set_parameter(&p, (uint64_t)i, v[i]);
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
        if (s.data().size() < published::stateSize) {
            Values none;
            for (float& x : none.value)
                x = NAN;
            return none;
        }
        return valuesFromBytes(s.data().data());
    }
    std::vector<float> block(const std::vector<float>& in, IParameterChanges* changes = nullptr)
    {
        tresult r = kResultFalse;
        auto out = testhost::processBlock(processor.get(), in, changes, &r);
        EXPECT_EQ(r, kResultOk);
        return out;
    }
    // A block whose queues set every value at offset 0.
    std::vector<float> blockWith(const std::vector<float>& in, const Values& v)
    {
        testhost::ParameterChanges changes;
        for (int i = 0; i < parameterCount; ++i)
            changes.add(parameterList[i].id, {{0, normalizedOf(i, v[i])}});
        return block(in, changes.changes());
    }

    testhost::HostContext host;
    std::unique_ptr<testhost::Module> module;
    testhost::Ref<IComponent> component;
    testhost::Ref<IAudioProcessor> processor;
};

// Values whose lowpass part makes the filter state show in the output.
inline const Values audible = {2000.0f, 0.5f, 1.0f};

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
