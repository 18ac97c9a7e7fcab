// SPDX-License-Identifier: MIT
// The state (published::stateSize bytes): what is saved, what a load accepts and refuses, and
// how saved and loaded values meet the audio thread's own values.
#include <atomic>
#include <chrono>
#include <thread>

#include "narrow_arguments.h"
#include "processor_fixture.h"

using namespace proctest;
using testhost::MemoryStream;

namespace {

class State : public ProcessorTest {
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        ASSERT_EQ(component->vtbl->initialize(component.get(), host.context()), kResultOk);
    }
};

TEST_P(State, DefaultsAfterInitialize)
{
    MemoryStream s;
    ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
    EXPECT_EQ(s.data(), published::defaultState);
    EXPECT_EQ(s.writes, 1) << "the host's stream gets the state in one write";
    EXPECT_EQ(s.addRefs - s.releases, 0);
}

TEST_P(State, SavedAtTheStreamsCurrentPosition)
{
    MemoryStream s({1, 2, 3});
    s.seekToEnd();
    ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
    ASSERT_EQ(s.data().size(), 3 + published::stateSize);
    EXPECT_EQ(valuesFromBytes(s.data().data() + 3), defaults);
}

TEST_P(State, LoadedValuesAreClampedToTheirRanges)
{
    struct Case {
        Values loaded, stored;
    };
    const Case cases[] = {
        {{30000.0f, -3.0f, 0.5f}, {20000.0f, -1.0f, 0.5f}},
        {{INFINITY, INFINITY, -INFINITY}, {20000.0f, 1.0f, -1.0f}},
        {{-INFINITY, -1.0f, 1.0f}, {20.0f, -1.0f, 1.0f}},
        {{19.999998f, 1.0000001f, -1.0000001f}, {20.0f, 1.0f, -1.0f}},
        {{123.456f, -0.0f, 1e-42f}, {123.456f, -0.0f, 1e-42f}},
        {{-5.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(setState(stateBytes(k.loaded)), kResultOk);
        MemoryStream s;
        ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
        EXPECT_EQ(s.data(), stateBytes(k.stored)) << "bit for bit";
    }
}

TEST_P(State, RefusedStatesChangeNothing)
{
    const Values before = {500.0f, 0.25f, -0.75f};
    ASSERT_EQ(setState(stateBytes(before)), kResultOk);
    const std::vector<uint8_t> good = stateBytes({900.0f, 0.5f, 0.5f});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*fault)(MemoryStream&);
    };
    auto none = [](MemoryStream&) {};
    std::vector<Case> cases = {
        {"empty", {}, none},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), none},
        {"one byte long",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }(),
         none},
        {"two states",
         [&] {
             auto b = good;
             b.insert(b.end(), good.begin(), good.end());
             return b;
         }(),
         none},
        {"seek fails", good, [](MemoryStream& s) { s.faults.failSeek = true; }},
        {"tell fails", good, [](MemoryStream& s) { s.faults.failTell = true; }},
        {"read fails", good, [](MemoryStream& s) { s.faults.failRead = true; }},
        {"short reads", good, [](MemoryStream& s) { s.faults.readChunk = 5; }},
    };
    // NaNs of several bit patterns in each field.
    for (uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        for (int field = 0; field < parameterCount; field++) {
            auto b = good;
            for (size_t k = 0; k < statecodec::valueSize; k++)
                b[statecodec::valueSize * field + k] = (uint8_t)(nan >> (8 * k));
            cases.push_back({"NaN", b, none});
        }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MemoryStream s(k.bytes);
        k.fault(s);
        EXPECT_EQ(component->vtbl->setState(component.get(), s.stream()), kResultFalse);
        EXPECT_EQ(s.addRefs - s.releases, 0);
        // Read from the record: a lock left held would make the save
        // below wait for good instead of failing.
        EXPECT_EQ(__atomic_load_n(&recordOf(component.get())->syncLock, __ATOMIC_SEQ_CST), 0);
        EXPECT_EQ(savedValues(), before);
    }
    EXPECT_EQ(component->vtbl->setState(component.get(), nullptr), kResultFalse);
    EXPECT_EQ(component->vtbl->getState(component.get(), nullptr), kResultFalse);

    // The earlier load is still what the first block starts from, and
    // what a save gives after it.
    ProcessSetup setup = {0, kSample32, 64, rate};
    ASSERT_EQ(processor->vtbl->setupProcessing(processor.get(), &setup), kResultOk);
    ASSERT_EQ(testhost::activateBus(component.get(), kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(testhost::activateBus(component.get(), kAudio, kOutput, 0, 1), kResultOk);
    ASSERT_EQ(testhost::setActive(component.get(), 1), kResultOk);
    Reference loaded(rate, before);
    const auto x = noise(64, 8);
    EXPECT_TRUE(sameSamples(block(x), loaded.run(x)));
    EXPECT_EQ(savedValues(), before);
}

TEST_P(State, LoadReadsTheWholeStreamFromItsStart)
{
    MemoryStream s(stateBytes({440.0f, -1.0f, 1.0f}));
    s.seekToEnd();
    ASSERT_EQ(component->vtbl->setState(component.get(), s.stream()), kResultOk);
    EXPECT_EQ(savedValues(), (Values{440.0f, -1.0f, 1.0f}));

    // Reads in pieces are fine as long as each delivers what was asked.
    MemoryStream pieces(stateBytes({441.0f, -1.0f, 1.0f}));
    pieces.faults.readChunk = (int32)published::stateSize;
    ASSERT_EQ(component->vtbl->setState(component.get(), pieces.stream()), kResultOk);
    EXPECT_EQ(savedValues(), (Values{441.0f, -1.0f, 1.0f}));
}

TEST_P(State, ShortWriteIsAFailureAfterOneWrite)
{
    const int64 size = (int64)published::stateSize;
    for (int64 capacity : {(int64)0, size - 4, size - 1}) {
        MemoryStream s;
        s.faults.writeCapacity = capacity;
        EXPECT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultFalse);
        // A stream that took less is full or failing: writing again
        // cannot complete the state, and a loop on it would not end.
        EXPECT_EQ(s.writes, 1) << "not retried";
    }
    MemoryStream failing;
    failing.faults.failWrite = true;
    EXPECT_EQ(component->vtbl->getState(component.get(), failing.stream()), kResultFalse);
}

TEST_P(State, WorksBeforeInitialize)
{
    auto fresh = module->createProcessor();
    ASSERT_TRUE(fresh);
    MemoryStream s(stateBytes({700.0f, 0.0f, 0.5f}));
    EXPECT_EQ(fresh->vtbl->setState(fresh.get(), s.stream()), kResultOk);
    MemoryStream out;
    EXPECT_EQ(fresh->vtbl->getState(fresh.get(), out.stream()), kResultOk);
    EXPECT_EQ(out.data(), stateBytes({700.0f, 0.0f, 0.5f}));
}

// Between blocks: a save alone changes nothing for the audio; a load
// reaches the engine at the next block and restarts the filter, even with
// the values already in use; queues in that block win over the load.
class StateBetweenBlocks : public AudibleProcessorTest { };

TEST_P(StateBetweenBlocks, SaveLeavesTheAudioAlone)
{
    EXPECT_EQ(savedValues(), applied(audible));
    const auto x = noise(64, 2);
    EXPECT_TRUE(sameSamples(block(x), ref->run(x)));
    EXPECT_EQ(savedValues(), applied(audible));
}

TEST_P(StateBetweenBlocks, LoadOfTheSameValuesStillRestartsTheFilter)
{
    ASSERT_EQ(setState(stateBytes(applied(audible))), kResultOk);
    Reference restarted(rate, applied(audible));
    const auto x = noise(64, 3);
    const auto out = block(x);
    EXPECT_TRUE(sameSamples(out, restarted.run(x)));
    EXPECT_FALSE(sameSamples(out, ref->run(x))) << "a filter that went on would differ";
}

TEST_P(StateBetweenBlocks, LoadedValuesReachTheEngineAndQueuesOfThatBlockWin)
{
    const Values loaded = {3000.0f, -0.5f, 0.75f};
    ASSERT_EQ(setState(stateBytes(loaded)), kResultOk);
    EXPECT_EQ(savedValues(), loaded) << "a save before the next block gives the loaded values";

    testhost::ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoffNormalized(150.0)}});
    Values v = loaded;
    v[parameterCutoff] = cutoffPlain(cutoffNormalized(150.0));
    Reference during(rate, v);
    const auto x = noise(64, 4);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
    EXPECT_EQ(savedValues(), v);
}

// A load between blocks of a running stream, from another thread, is taken
// over by the next block that gets the lock, even when that block brings no
// change of its own (the audio thread takes the lock only when something
// needs it): the block plays the loaded values from its first sample, with
// the filter restarted, and the load is applied once. Blocks that meet the
// lock held elsewhere play on without it, and what the host sent in them is
// replaced by the load.
TEST_P(StateBetweenBlocks, LoadDuringAStreamReachesTheNextBlockThatGetsTheLock)
{
    enum Stream { quiet, automated };
    struct Case {
        const char* name;
        Stream stream;
        int heldBlocks;   // blocks after the load that meet the lock held elsewhere
        bool sameValues;  // the load repeats the values in use
        bool pointAfter;  // the next block's only change lies after its audio
    };
    const Case cases[] = {
        {"quiet stream", quiet, 0, false, false},
        {"quiet stream, the values in use loaded", quiet, 0, true, false},
        {"automated stream", automated, 0, false, false},
        {"automated stream, lock held for two blocks", automated, 2, false, false},
        {"quiet stream, lock held for one block", quiet, 1, false, false},
        {"automated stream, the next block changes after its audio", automated, 0, false, true},
    };
    IComponent* c = component.get();
    uint32_t seed = 100;
    float loadedCutoff = 300.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Values inUse = savedValues();
        for (int b = 0; b < 6; b++) {
            testhost::ParameterChanges changes;
            if (k.stream == automated) {
                inUse[parameterCutoff] = cutoffPlain(cutoffNormalized(b % 2 ? 700.0 : 1400.0));
                changes.add(cutoffId, {{0, cutoffNormalized(b % 2 ? 700.0 : 1400.0)}});
            }
            block(noise(32, seed++), changes.changes());
        }
        ASSERT_EQ(savedValues(), inUse);

        loadedCutoff *= 1.5f;
        const Values loaded = k.sameValues ? inUse : Values{loadedCutoff, -0.25f, 0.75f};
        tresult loadResult = kResultFalse;
        std::thread loader([&] { loadResult = setState(stateBytes(loaded)); });
        loader.join();
        ASSERT_EQ(loadResult, kResultOk);

        for (int b = 0; b < k.heldBlocks; b++) {
            holdLock(c);
            testhost::ParameterChanges changes;
            if (k.stream == automated)
                changes.add(cutoffId, {{0, cutoffNormalized(5000.0)}});
            block(noise(32, seed++), changes.changes());
            freeLock(c);
        }

        Reference restarted(rate, loaded);
        Values after = loaded;
        testhost::ParameterChanges changes;
        if (k.pointAfter) {
            changes.add(lowpassCoeffId, {{9, coeffNormalized(-1.0)}});
            after[parameterLowpassCoeff] = -1.0f;
        }
        const auto x = noise(32, seed++);
        EXPECT_TRUE(sameSamples(block(x, changes.changes()), restarted.run(x)))
            << "the loaded values, from rest";
        EXPECT_EQ(savedValues(), after);

        // Applied once: the next quiet block goes on from where the filter is
        // (with the after-point's value, which restarts it).
        if (k.pointAfter)
            restarted.set(after);
        const auto y = noise(32, seed++);
        EXPECT_TRUE(sameSamples(block(y), restarted.run(y))) << "no second restart";
    }
}

// The tests that hold the lock do it through the record: a host's own
// state call holds it too briefly to meet a block at a chosen moment.
TEST_P(StateBetweenBlocks, HostChangesDuringAHeldLockSurviveAReconciliation)
{
    // The host automates while a save holds the lock; the save's reset of
    // the sync flag makes the next owned call hand the value on.
    IComponent* c = component.get();
    holdLock(c);
    recordOf(c)->synced = 0;
    testhost::ParameterChanges changes;
    changes.add(inputCoeffId, {{0, coeffNormalized(0.0)}});
    block(noise(16), changes.changes());
    freeLock(c);
    block(noise(16));
    Values v = applied(audible);
    v[parameterInputCoeff] = 0.0f;
    EXPECT_EQ(savedValues(), v);
}

TEST_P(StateBetweenBlocks, SaveAfterAMissedLockHandsTheHostsValueOn)
{
    // The audio thread missed the lock (held here) and kept the host's
    // value to itself; a later save is what makes the next block pass it on.
    IComponent* c = component.get();
    holdLock(c);
    testhost::ParameterChanges changes;
    changes.add(lowpassCoeffId, {{0, coeffNormalized(-0.5)}});
    block(noise(16), changes.changes());
    freeLock(c);
    EXPECT_EQ(savedValues(), applied(audible));
    block(noise(16));
    Values v = applied(audible);
    v[parameterLowpassCoeff] = -0.5f;
    EXPECT_EQ(savedValues(), v);
}

TEST_P(StateBetweenBlocks, LoadDuringAHeldLockReplacesHostChanges)
{
    IComponent* c = component.get();
    ASSERT_EQ(setState(stateBytes({2500.0f, 0.125f, -0.125f})), kResultOk);
    holdLock(c);
    testhost::ParameterChanges changes;
    changes.add(inputCoeffId, {{0, coeffNormalized(0.0)}});
    block(noise(16), changes.changes());
    freeLock(c);
    Reference loaded(rate, {2500.0f, 0.125f, -0.125f});
    const auto x = noise(32, 5);
    EXPECT_TRUE(sameSamples(block(x), loaded.run(x)));
    EXPECT_EQ(savedValues(), (Values{2500.0f, 0.125f, -0.125f}));
}

// A refused load must not wait for the lock: with the lock held elsewhere
// each refusal still returns at once, and the sync flags stay as the last
// audio call left them, so nothing is reconciled afterwards. (A pending
// load would show as a restart after the next save; a cleared sync flag
// only as a reconciliation of equal copies, which no output shows, so
// that flag is read from the record.)
TEST_P(StateBetweenBlocks, RefusalsNeitherWaitForTheLockNorTouchTheFlags)
{
    IComponent* c = component.get();
    const pluginInstance* r = recordOf(c);
    ASSERT_EQ(r->synced, 1);
    const std::vector<uint8_t> good = stateBytes({900.0f, 0.5f, 0.5f});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*fault)(MemoryStream&);
        bool nullStream;
    };
    auto none = [](MemoryStream&) {};
    const Case cases[] = {
        {"null stream", {}, none, true},
        {"empty", {}, none, false},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), none, false},
        {"one byte long",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }(),
         none, false},
        {"NaN", stateBits(0x44610000u, 0x7FC00000u, 0x3F000000u), none, false},
        {"seek fails", good, [](MemoryStream& s) { s.faults.failSeek = true; }, false},
        {"tell fails", good, [](MemoryStream& s) { s.faults.failTell = true; }, false},
        {"short reads", good, [](MemoryStream& s) { s.faults.readChunk = 5; }, false},
    };
    holdLock(c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MemoryStream s(k.bytes);
        k.fault(s);
        IBStream* stream = k.nullStream ? nullptr : s.stream();
        std::atomic<bool> done{false};
        tresult result = kResultOk;
        std::thread loader([&] {
            result = c->vtbl->setState(c, stream);
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool returned = done;
        if (!returned)
            freeLock(c);  // let it finish, then hold the lock again
        loader.join();
        if (!returned)
            holdLock(c);
        EXPECT_TRUE(returned) << "waited for the lock";
        EXPECT_EQ(result, kResultFalse);
        EXPECT_EQ(r->synced, 1);
    }
    freeLock(c);
    // A save makes the next block reconcile, which would restart the
    // filter had a refusal left a load pending.
    EXPECT_EQ(savedValues(), applied(audible));
    const auto x = noise(32, 6);
    EXPECT_TRUE(sameSamples(block(x), ref->run(x))) << "no restart: nothing was loaded";
}

// A save takes the lock before it writes: even when the write falls short,
// the next owned call reconciles. Read from the record: with equal copies
// the reconciliation changes no output; the flags decide whether host
// values that arrive while a save holds the lock reach the next save.
TEST_P(StateBetweenBlocks, ShortWriteStillLeavesTheCopiesToReconcile)
{
    MemoryStream s;
    s.faults.writeCapacity = 8;
    ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultFalse);
    EXPECT_EQ(recordOf(component.get())->synced, 0);
    EXPECT_EQ(recordOf(component.get())->stateLoaded, 0);
    EXPECT_EQ(__atomic_load_n(&recordOf(component.get())->syncLock, __ATOMIC_SEQ_CST), 0);
    const auto x = noise(32, 7);
    EXPECT_TRUE(sameSamples(block(x), ref->run(x))) << "equal copies: nothing to hand on";
    EXPECT_EQ(recordOf(component.get())->synced, 1);
}

INSTANTIATE_TEST_SUITE_P(Editions, State, ::testing::ValuesIn(testhost::moduleFiles), testhost::editionName);
INSTANTIATE_TEST_SUITE_P(Editions, StateBetweenBlocks, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
