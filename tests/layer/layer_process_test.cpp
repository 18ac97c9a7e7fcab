// SPDX-License-Identifier: MIT
// process as a host drives it, for any product: the output is the
// product's engine run directly with the same calls, bit for bit, without
// automation and with a queue point for every parameter of the list.
#include <atomic>
#include <thread>

#include "engine_calls.h"
#include "layer_fixture.h"
#include "parameter_changes.h"

namespace {

using namespace layertest;
using testhost::ParameterChanges;

constexpr double rate = 48000.0;
constexpr int block = 64;

// The engine as the processor holds it after setActive(true).
struct Reference {
    plugin p{};
    Reference()
    {
        plugin_init(&p);
        plugin_set_sample_rate(&p, (float)rate);
        plugin_reset(&p);
    }
    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> out(in.size());
        plugin_process(&p, in.data(), out.data(), (uint32_t)in.size());
        return out;
    }
};

using Process = Layer;

TEST_P(Process, WithoutAutomationIsTheEngine)
{
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), rate, block), kResultOk);
    Reference reference;
    for (uint32_t b = 0; b < 8; ++b) {
        const auto in = noise(block, b + 1);
        ASSERT_TRUE(sameSamples(testhost::processBlock(processor.get(), in), reference.run(in)))
            << "block " << b;
    }
    testhost::tearDownProcessor(component.get());
}

// A point at offset 0 acts in its block; the last point at a positive
// offset from the next block. The value the engine gets is the plain
// value of the point, as the controller maps it, as a float.
TEST_P(Process, WithAutomationOfEveryParameterIsTheEngine)
{
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), rate, block), kResultOk);
    ASSERT_EQ(ec->vtbl->initialize(ec, host.context()), kResultOk);
    Reference reference;
    // Each point differs from the value before it: a point that repeats the
    // current value changes nothing, and the reference would restart.
    for (double n : {0.25, 1.0, 0.1, 0.6}) {
        SCOPED_TRACE(n);
        ParameterChanges atStart;
        for (int i = 0; i < parameterCount; ++i) {
            atStart.add(id(i), {{0, n}});
            plugin_set_parameter(&reference.p, (uint64_t)i,
                                 (float)ec->vtbl->normalizedParamToPlain(ec, id(i), n));
        }
        auto in = noise(block, 7);
        ASSERT_TRUE(
            sameSamples(testhost::processBlock(processor.get(), in, atStart.changes()), reference.run(in)));

        const double later = 1.0 - n;
        ParameterChanges inside;
        for (int i = 0; i < parameterCount; ++i)
            inside.add(id(i), {{block / 2, later}});
        in = noise(block, 8);
        ASSERT_TRUE(
            sameSamples(testhost::processBlock(processor.get(), in, inside.changes()), reference.run(in)))
            << "the block of a point inside it";
        for (int i = 0; i < parameterCount; ++i)
            plugin_set_parameter(&reference.p, (uint64_t)i,
                                 (float)ec->vtbl->normalizedParamToPlain(ec, id(i), later));
        in = noise(block, 9);
        ASSERT_TRUE(sameSamples(testhost::processBlock(processor.get(), in), reference.run(in)))
            << "the next block";
    }
    testhost::tearDownProcessor(component.get());
    ec->vtbl->terminate(ec);
}

// A state loaded while active reaches the engine at the next block.
TEST_P(Process, LoadedStateReachesTheEngine)
{
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), rate, block), kResultOk);
    Reference reference;
    for (const Values& v : valuesOverEveryRow()) {
        ASSERT_EQ(setState(stateBytes(v)), kResultOk);
        for (int i = 0; i < parameterCount; ++i)
            plugin_set_parameter(&reference.p, (uint64_t)i, v.value[i]);
        const auto in = noise(block, 3);
        ASSERT_TRUE(sameSamples(testhost::processBlock(processor.get(), in), reference.run(in)));
    }
    testhost::tearDownProcessor(component.get());
}

// getState and setState may run while process does: the audio thread
// goes on, and every state read back is one of those loaded, whole.
TEST_P(Process, StateCallsBesideTheAudioThread)
{
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), rate, block), kResultOk);
    const std::vector<Values> loaded = valuesOverEveryRow();
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        const auto in = noise(block, 5);
        std::vector<float> out(block);
        while (!done.load()) {
            testhost::processBlock(processor.get(), in.data(), out.data(), block);
            blocks++;
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    int unknown = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(setState(stateBytes(loaded[i % loaded.size()])), kResultOk);
        const auto bytes = getState();
        bool known = false;
        for (const Values& v : loaded)
            known = known || bytes == stateBytes(v);
        unknown += !known;
    }
    done = true;
    audio.join();
    EXPECT_EQ(unknown, 0);
    testhost::tearDownProcessor(component.get());
}

LAYER_SUITE(Process);

}  // namespace
