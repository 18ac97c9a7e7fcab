// SPDX-License-Identifier: MIT
// Heap use as the module makes it: none inside process or the lifecycle
// calls; a state call gives back whatever it takes before it returns,
// counted by the test's own malloc (counting_malloc.h).
#include "counting_malloc.h"
#include "narrow_arguments.h"
#include "processor_fixture.h"

using namespace proctest;

namespace {

using HeapUse = ProcessorTest;

TEST_P(HeapUse, ProcessNeverAllocates)
{
    activate();
    // Everything the host side needs is made before counting starts.
    std::vector<float> in = noise(256), out(256);
    testhost::ParameterChanges changes;
    changes.add(cutoffId, {{0, 0.3}, {100, 0.7}});
    changes.add(inputCoeffId, {{0, 0.2}});
    changes.add(lowpassCoeffId, {{5, 0.9}});
    testhost::MonoBlock active(in.data(), out.data(), 256);
    active.data.inputParameterChanges = changes.changes();
    long a, r;
    {
        Count c;
        for (int i = 0; i < 100; i++)
            processor->vtbl->process(processor.get(), &active.data);
        a = allocations, r = releases;
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 0);
}

// Activation and termination take no block and give none back, so none
// can be left behind; released while still active, the record is the
// only block the processor returns.
TEST_P(HeapUse, LifecycleCallsTakeAndKeepNothing)
{
    long a, r;
    {
        Count c;
        activate();
        EXPECT_EQ(testhost::setActive(component.get(), 0), kResultOk);
        EXPECT_EQ(testhost::setActive(component.get(), 1), kResultOk);
        EXPECT_EQ(testhost::setActive(component.get(), 1), kResultOk);
        EXPECT_EQ(testhost::setActive(component.get(), 0), kResultOk);
        EXPECT_EQ(component->vtbl->terminate(component.get()), kResultOk);
        activate();
        a = allocations, r = releases;
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 0);
    {
        Count c;
        processor.reset();
        component.reset();
        a = allocations, r = releases;
    }
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 1);
}

TEST_P(HeapUse, EachStateCallGivesBackWhatItTook)
{
    activate();
    testhost::MemoryStream load(stateBytes({700.0f, 0.5f, 0.5f}));
    testhost::MemoryStream save;
    save.data().reserve(64);
    long loadA, loadR, saveA, saveR;
    {
        Count c;
        ASSERT_EQ(component->vtbl->setState(component.get(), load.stream()), kResultOk);
        loadA = allocations, loadR = releases;
    }
    {
        Count c;
        ASSERT_EQ(component->vtbl->getState(component.get(), save.stream()), kResultOk);
        saveA = allocations, saveR = releases;
    }
    // The host stream here is memory the test reserved; what is counted
    // is the module's own.
    EXPECT_EQ(loadA, loadR);
    EXPECT_EQ(saveA, saveR);

    // A refused state releases its memory too.
    testhost::MemoryStream bad(std::vector<uint8_t>(13, 0));
    {
        Count c;
        EXPECT_EQ(component->vtbl->setState(component.get(), bad.stream()), kResultFalse);
        EXPECT_EQ(allocations, releases);
    }
}

// Every way a load is refused gives back what it took.
TEST_P(HeapUse, RefusedLoadsReleaseWhatTheyTook)
{
    activate();
    const std::vector<uint8_t> good = stateBytes({900.0f, 0.5f, 0.5f});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*fault)(testhost::MemoryStream&);
    };
    auto none = [](testhost::MemoryStream&) {};
    const Case cases[] = {
        {"empty", {}, none},
        {"seek fails", good, [](testhost::MemoryStream& s) { s.faults.failSeek = true; }},
        {"one byte long", std::vector<uint8_t>(published::stateSize + 1, 0), none},
        {"short reads", good, [](testhost::MemoryStream& s) { s.faults.readChunk = 5; }},
        {"read fails", good, [](testhost::MemoryStream& s) { s.faults.failRead = true; }},
        {"NaN", stateBits(0x7FC00000u, 0, 0), none},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::MemoryStream s(k.bytes);
        k.fault(s);
        Count c;
        EXPECT_EQ(component->vtbl->setState(component.get(), s.stream()), kResultFalse);
        EXPECT_EQ(allocations, releases);
    }
}

// Out of memory, both state calls refuse and leave everything as it was:
// no load is pending, a save writes nothing and leaves nothing to reconcile.
TEST_P(HeapUse, StateCallsWithoutMemoryRefuseAndChangeNothing)
{
    activate();
    testhost::MemoryStream warmUp;
    ASSERT_EQ(component->vtbl->getState(component.get(), warmUp.stream()), kResultOk);
    Reference ref(rate, defaults);
    const auto x = noise(32);
    ASSERT_TRUE(sameSamples(block(x), ref.run(x)));
    const pluginInstance* r = recordOf(component.get());
    ASSERT_EQ(r->synced, 1);

    testhost::MemoryStream load(stateBytes({700.0f, 0.5f, 0.5f}));
    testhost::MemoryStream save;
    save.data().reserve(64);
    tresult loaded, saved;
    {
        Count c(true);
        loaded = component->vtbl->setState(component.get(), load.stream());
        saved = component->vtbl->getState(component.get(), save.stream());
    }
    EXPECT_EQ(loaded, kResultFalse);
    EXPECT_EQ(load.reads, 0);
    EXPECT_EQ(saved, kResultFalse);
    EXPECT_EQ(save.writes, 0);
    EXPECT_TRUE(save.data().empty());
    // Read from the record: a lock left held would make the save below
    // wait for good; the sync flag a save leaves changes no output with
    // equal copies; the stream the save notes is read back by nothing.
    EXPECT_EQ(__atomic_load_n(&r->syncLock, __ATOMIC_SEQ_CST), 0);
    EXPECT_EQ(r->synced, 1);
    EXPECT_EQ(r->stateStream, save.stream()) << "the stream is noted before the buffer is sought";
    // No load is pending: a save gives the defaults, and the block after
    // it, which reconciles, goes on without a restart.
    EXPECT_EQ(savedValues(), defaults);
    const auto y = noise(32, 2);
    EXPECT_TRUE(sameSamples(block(y), ref.run(y)));
}

INSTANTIATE_TEST_SUITE_P(Editions, HeapUse, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
