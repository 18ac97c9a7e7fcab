// SPDX-License-Identifier: MIT
// The heap rules of the layer, for any product: process allocates
// nothing, automated or not; a state call gives back what it takes,
// counted by the test's own malloc (counting_malloc.h).
#include "counting_malloc.h"
#include "layer_fixture.h"
#include "parameter_changes.h"

namespace {

using namespace layertest;

using Heap = Layer;

TEST_P(Heap, ProcessNeverAllocates)
{
    ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), 48000.0, 256), kResultOk);
    // Everything the host side needs is made before counting starts.
    std::vector<float> in = noise(256), out(256);
    testhost::ParameterChanges changes;
    for (int i = 0; i < parameterCount; ++i)
        changes.add(id(i), {{0, 0.3}, {100, 0.7}});
    testhost::MonoBlock automated(in.data(), out.data(), 256);
    automated.data.inputParameterChanges = changes.changes();
    testhost::MonoBlock plain(in.data(), out.data(), 256);
    long a, r;
    {
        Count c;
        for (int i = 0; i < 50; i++) {
            processor->vtbl->process(processor.get(), &automated.data);
            processor->vtbl->process(processor.get(), &plain.data);
        }
        a = allocations, r = releases;
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 0);
    testhost::tearDownProcessor(component.get());
}

TEST_P(Heap, EachStateCallGivesBackWhatItTook)
{
    ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    for (const auto& bytes : {stateBytes(Values()), std::vector<uint8_t>(stateSize + 1, 0)}) {
        testhost::MemoryStream load(bytes);
        testhost::MemoryStream save;
        save.data().reserve(64);
        long loadA, loadR, saveA, saveR;
        {
            Count c;
            component->vtbl->setState(component.get(), load.stream());
            loadA = allocations, loadR = releases;
        }
        {
            Count c;
            ASSERT_EQ(component->vtbl->getState(component.get(), save.stream()), kResultOk);
            saveA = allocations, saveR = releases;
        }
        EXPECT_EQ(loadA, loadR);
        EXPECT_EQ(saveA, saveR);
    }
    component->vtbl->terminate(component.get());
}

LAYER_SUITE(Heap);

}  // namespace
