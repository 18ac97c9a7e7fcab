// SPDX-License-Identifier: MIT
// The audio thread and the state operations side by side: saved states
// are always ones that were loaded or reached through automation, and the
// audio thread never waits for the lock.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "narrow_arguments.h"
#include "processor_fixture.h"

using namespace proctest;

namespace {

constexpr int32 blockSize = 32;
constexpr auto runFor = std::chrono::milliseconds(900);

// Automation: cutoff at the start of each block, lowpass inside it.
const double automatedCutoffs[] = {200.0, 400.0, 800.0, 1600.0};
const float automatedLowpass[] = {-0.5f, 0.5f};
// States the other thread loads.
const Values loadedStates[] = {{5000.0f, 0.25f, 0.75f}, {100.0f, -0.25f, -0.75f}};

struct Outcome {
    long blocks = 0;
    long stateCalls = 0;
    long missesAtFirstSight = -1;  // blocks done when the first miss was seen
    bool outputFinite = true;
    long saved = 0;
    std::vector<Values> unexpected;  // the first few saved states that no one set
};

// Each saved field must be its default, a loaded value or an automated one.
bool loadedOrAutomated(Values v)
{
    static const std::set<float> cutoffs = [] {
        std::set<float> s = {defaults[parameterCutoff]};
        for (const Values& l : loadedStates)
            s.insert(l[parameterCutoff]);
        for (double hz : automatedCutoffs)
            s.insert(cutoffPlain(cutoffNormalized(hz)));
        return s;
    }();
    static const std::set<float> inputs = {defaults[parameterInputCoeff],
                                           loadedStates[0][parameterInputCoeff],
                                           loadedStates[1][parameterInputCoeff]};
    static const std::set<float> lowpass = {
        defaults[parameterLowpassCoeff], loadedStates[0][parameterLowpassCoeff],
        loadedStates[1][parameterLowpassCoeff], automatedLowpass[0], automatedLowpass[1]};
    return cutoffs.count(v[parameterCutoff]) && inputs.count(v[parameterInputCoeff]) &&
        lowpass.count(v[parameterLowpassCoeff]);
}

// Runs process on its own thread while this thread saves and loads.
// missCounter, when given, reads the probe build's count of missed tries.
Outcome runSideBySide(IComponent* component, IAudioProcessor* processor, uint64 (*missCounter)() = nullptr)
{
    Outcome o;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        const auto x = noise(blockSize, 21);
        std::vector<float> out(blockSize);
        for (long i = 0; !stop.load(std::memory_order_relaxed); i++) {
            testhost::ParameterChanges changes;
            changes.add(cutoffId, {{0, cutoffNormalized(automatedCutoffs[i % 4])}});
            changes.add(lowpassCoeffId, {{16, coeffNormalized(automatedLowpass[i % 2])}});
            if (testhost::processBlock(processor, x.data(), out.data(), blockSize, changes.changes()) !=
                kResultOk)
                o.outputFinite = false;
            for (float s : out)
                if (!std::isfinite(s))
                    o.outputFinite = false;
            blocks.store(i + 1, std::memory_order_relaxed);
        }
    });

    const auto until = std::chrono::steady_clock::now() + runFor;
    for (long i = 0; std::chrono::steady_clock::now() < until; i++) {
        testhost::MemoryStream load(stateBytes(loadedStates[i % 2]));
        EXPECT_EQ(component->vtbl->setState(component, load.stream()), kResultOk);
        testhost::MemoryStream save;
        EXPECT_EQ(component->vtbl->getState(component, save.stream()), kResultOk);
        o.saved++;
        Values v =
            save.data().size() == published::stateSize ? valuesFromBytes(save.data().data()) : Values{NAN};
        if (!loadedOrAutomated(v) && o.unexpected.size() < 10)
            o.unexpected.push_back(v);
        o.stateCalls += 2;
        if (missCounter && o.missesAtFirstSight < 0 && missCounter() > 0)
            o.missesAtFirstSight = blocks.load();
    }
    // Past a missed try the audio thread must carry on; if it waited for
    // the lock instead, this would not return (and the test times out).
    if (o.missesAtFirstSight >= 0)
        while (blocks.load() <= o.missesAtFirstSight)
            std::this_thread::yield();
    stop = true;
    audio.join();
    o.blocks = blocks.load();
    return o;
}

void expectOnlyLoadedOrAutomatedValues(const Outcome& o)
{
    EXPECT_GT(o.saved, 0);
    for (const Values& v : o.unexpected)
        ADD_FAILURE() << "saved a state no one set: " << ::testing::PrintToString(v);
}

// After the run, one owned call brings the copies and the engine together:
// what a save then gives is what the filter plays, restarted from rest.
void expectCopiesAgreeAfterOneMoreBlock(IComponent* component, IAudioProcessor* processor)
{
    std::vector<float> in(blockSize, 0.0f), out(blockSize);
    ASSERT_EQ(testhost::processBlock(processor, in.data(), out.data(), blockSize), kResultOk);
    testhost::MemoryStream save;
    ASSERT_EQ(component->vtbl->getState(component, save.stream()), kResultOk);
    ASSERT_EQ(save.data().size(), published::stateSize);
    const Values saved = valuesFromBytes(save.data().data());
    // The audio thread's own copy shows only in which later host values
    // it passes over as unchanged, so it is read from the record.
    const pluginInstance* r = recordOf(component);
    EXPECT_EQ(Values::of(r->parameterValues), saved);

    ASSERT_EQ(testhost::setActive(component, 0), kResultOk);
    ASSERT_EQ(testhost::setActive(component, 1), kResultOk);
    Reference ref(48000.0f, saved);
    const auto x = noise(blockSize, 22);
    ASSERT_EQ(testhost::processBlock(processor, x.data(), out.data(), blockSize), kResultOk);
    EXPECT_TRUE(sameSamples(out, ref.run(x))) << "the engine plays the saved values";
    testhost::MemoryStream again;
    ASSERT_EQ(component->vtbl->getState(component, again.stream()), kResultOk);
    EXPECT_EQ(again.data(), save.data()) << "nothing was still pending";
}

class SideBySide : public ProcessorTest { };

TEST_P(SideBySide, SavedStatesAreLoadedOrAutomatedValuesAndNothingBreaks)
{
    activate();
    Outcome o = runSideBySide(component.get(), processor.get());
    std::printf("%s: %ld blocks of %d samples beside %ld state calls\n", GetParam().edition, o.blocks,
                blockSize, o.stateCalls);
    EXPECT_GT(o.blocks, 0);
    EXPECT_TRUE(o.outputFinite);
    expectOnlyLoadedOrAutomatedValues(o);
    expectCopiesAgreeAfterOneMoreBlock(component.get(), processor.get());
}

INSTANTIATE_TEST_SUITE_P(Editions, SideBySide, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

// The probe build of the module counts every try of the lock that failed.
class LockProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = std::make_unique<testhost::Module>(IIR1_LOCK_PROBE_MODULE);
        ASSERT_TRUE(module->loaded()) << module->error();
        misses = (uint64(*)())module->symbol("iir1LockProbeMisses");
        ASSERT_NE(misses, nullptr);
        component = module->createProcessor();
        ASSERT_TRUE(component);
        processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
        ASSERT_TRUE(processor);
        ASSERT_EQ(testhost::setUpProcessor(component.get(), host.context(), 48000.0, 4096), kResultOk);
    }
    void TearDown() override
    {
        processor.reset();
        component.reset();
        module.reset();
    }
    testhost::HostContext host;
    std::unique_ptr<testhost::Module> module;
    testhost::Ref<IComponent> component;
    testhost::Ref<IAudioProcessor> processor;
    uint64 (*misses)() = nullptr;
};

// With the lock held for good by another thread, blocks still complete:
// each tries the lock exactly twice and goes on without it. The lock is
// held through the record, as no host call keeps it for a chosen time;
// the host's last value, kept by the audio thread meanwhile, is what the
// save after the lock's release gives.
TEST_F(LockProbe, BlocksCompleteWhileTheLockIsHeldElsewhere)
{
    const uint64 before = misses();
    holdLock(component.get());
    recordOf(component.get())->synced = 0;  // what a state save under the lock does
    constexpr int blocks = 100;
    std::thread audio([&] {
        std::vector<float> in = noise(blockSize), out(blockSize);
        for (int i = 0; i < blocks; i++) {
            testhost::ParameterChanges changes;
            changes.add(cutoffId, {{0, cutoffNormalized(300.0 + i)}});
            testhost::processBlock(processor.get(), in.data(), out.data(), blockSize, changes.changes());
        }
    });
    audio.join();
    EXPECT_EQ(misses() - before, 2u * blocks);
    EXPECT_EQ(__atomic_load_n(&recordOf(component.get())->syncLock, __ATOMIC_SEQ_CST), 1);
    freeLock(component.get());

    std::vector<float> in(blockSize, 0.0f), out(blockSize);
    testhost::processBlock(processor.get(), in.data(), out.data(), blockSize);
    EXPECT_EQ(misses() - before, 2u * blocks) << "a free lock is taken";
    testhost::MemoryStream s;
    ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
    EXPECT_EQ(valuesFromBytes(s.data().data())[parameterCutoff],
              cutoffPlain(cutoffNormalized(300.0 + blocks - 1)));
}

// Side by side, the misses that happen are counted and processing goes on
// after them.
TEST_F(LockProbe, AudioThreadGoesOnPastMissedTries)
{
    const uint64 before = misses();
    Outcome o = runSideBySide(component.get(), processor.get(), misses);
    const uint64 missed = misses() - before;
    std::printf("%ld blocks, %ld state calls, %llu missed tries of %ld\n", o.blocks, o.stateCalls,
                (unsigned long long)missed, 2 * o.blocks);
    RecordProperty("missed_tries", (int)missed);
    EXPECT_LE(missed, 2u * (uint64)o.blocks);
    if (o.missesAtFirstSight >= 0) {
        EXPECT_GT(o.blocks, o.missesAtFirstSight) << "blocks went on after a miss";
    }
    EXPECT_TRUE(o.outputFinite);
    expectOnlyLoadedOrAutomatedValues(o);
    expectCopiesAgreeAfterOneMoreBlock(component.get(), processor.get());
}

}  // namespace
