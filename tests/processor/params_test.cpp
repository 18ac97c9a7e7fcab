// SPDX-License-Identifier: MIT
// Host parameter queues: which points act and when, faults in the host's
// data, the change test on 32-bit values, and the lock being taken.
#include "processor_fixture.h"

using namespace proctest;
using testhost::ParameterChanges;

namespace {

class Params : public AudibleProcessorTest {
protected:
    // The reference after a change applied before the block: it restarts.
    Reference restarted(Values v) { return Reference(rate, v); }

    Values current() { return applied(audible); }
};

// With two points or more: the first acts before the block, the last
// after it, and nothing in between.
TEST_P(Params, FirstPointAtZeroBeforeAndLastPositivePointAfterTheBlock)
{
    const double at0 = cutoffNormalized(300.0), at10 = cutoffNormalized(5000.0),
                 at20 = cutoffNormalized(800.0);
    const std::vector<std::vector<testhost::ScriptedPoint>> queues = {
        {{0, at0}, {10, at10}, {20, at20}},
        {{0, at0}, {20, at20}},
    };
    for (const auto& points : queues) {
        SCOPED_TRACE(::testing::Message() << points.size() << " points");
        ASSERT_EQ(recordOf(component.get())->synced, 1) << "nothing to reconcile";
        ParameterChanges changes;
        changes.add(cutoffId, points);
        Values v = savedValues();
        v[parameterCutoff] = cutoffPlain(at0);
        Reference during(rate, v);
        const auto x = noise(64, 5);
        EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
        EXPECT_EQ(savedValues()[parameterCutoff], cutoffPlain(at20));

        // The point at 20 holds from the next block, which starts from rest.
        v[parameterCutoff] = cutoffPlain(at20);
        Reference next(rate, v);
        EXPECT_TRUE(sameSamples(block(x), next.run(x)));
    }
}

TEST_P(Params, OnlyTheFirstOfTwoPointsAtZeroActs)
{
    ParameterChanges changes;
    changes.add(lowpassCoeffId, {{0, coeffNormalized(-0.5)}, {0, coeffNormalized(0.75)}});
    Values v = current();
    v[parameterLowpassCoeff] = -0.5f;
    Reference during(rate, v);
    const auto x = noise(64, 6);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
    EXPECT_EQ(savedValues(), v);
    EXPECT_TRUE(sameSamples(block(x), during.run(x))) << "and nothing happens after the block";
}

// A queue whose one point lies at the block's start leaves the walk after
// the block nothing of its own; a later queue's point inside the block
// still acts after it.
TEST_P(Params, PointInsideTheBlockActsAfterItBesideAQueueDoneAtTheStart)
{
    const double cutoff = cutoffNormalized(900.0);
    ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoff}});
    changes.add(inputCoeffId, {{7, coeffNormalized(-0.25)}});
    Values v = current();
    v[parameterCutoff] = cutoffPlain(cutoff);
    Reference during(rate, v);
    const auto x = noise(64, 8);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
    v[parameterInputCoeff] = -0.25f;
    EXPECT_EQ(savedValues(), v);
    Reference next(rate, v);
    EXPECT_TRUE(sameSamples(block(x), next.run(x)));
}

// The walk after the block is left out when the walk before found every
// queue done at the start, but only for as many queues as it walked: a
// host whose count grows in between has its new queue's point acted on.
TEST_P(Params, QueueCountGrownAfterTheBlockIsWalkedAgain)
{
    ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoffNormalized(900.0)}});
    changes.add(inputCoeffId, {{7, coeffNormalized(-0.25)}});
    changes.reportedCounts = {1, 2};
    Values v = current();
    v[parameterCutoff] = cutoffPlain(cutoffNormalized(900.0));
    Reference during(rate, v);
    const auto x = noise(64, 9);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
    ASSERT_EQ(changes.countCalls, 2);
    v[parameterInputCoeff] = -0.25f;
    EXPECT_EQ(savedValues(), v);
}

TEST_P(Params, SinglePointInsideTheBlockActsAfterIt)
{
    ParameterChanges changes;
    changes.add(inputCoeffId, {{7, coeffNormalized(-0.25)}});
    const auto x = noise(64, 7);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), ref->run(x))) << "old value, no restart";
    Values v = current();
    v[parameterInputCoeff] = -0.25f;
    EXPECT_EQ(savedValues(), v);
    Reference next(rate, v);
    EXPECT_TRUE(sameSamples(block(x), next.run(x))) << "the next block starts from rest";
}

TEST_P(Params, FaultyQueuesAreSkippedAndTheOthersApplied)
{
    struct Case {
        const char* name;
        void (*script)(ParameterChanges&);
    };
    const Case cases[] = {
        {"unknown id",
         [](ParameterChanges& c) {
             c.add(0x12345678, {{0, 0.1}});
         }},
        {"id of a parameter index",
         [](ParameterChanges& c) {
             c.add(1, {{0, 0.1}});
         }},
        {"null queue", [](ParameterChanges& c) { c.addNull(); }},
        {"no points", [](ParameterChanges& c) { c.add(cutoffId, {}); }},
        {"point count 0 with a point there",
         [](ParameterChanges& c) {
             c.add(cutoffId, {{0, 0.1}}).reportedCount = 0;
         }},
        {"getPoint fails",
         [](ParameterChanges& c) {
             c.add(cutoffId, {{0, 0.1}}).failAllPoints = true;
         }},
        {"negative offset",
         [](ParameterChanges& c) {
             c.add(cutoffId, {{-1, 0.1}});
         }},
        {"NaN value",
         [](ParameterChanges& c) {
             c.add(cutoffId, {{0, NAN}, {5, -NAN}});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Values before = savedValues();
        // A good queue on each side of the faulty one.
        ParameterChanges changes;
        const float in = before[parameterInputCoeff] == 0.5f ? -0.5f : 0.5f;
        const float lp = before[parameterLowpassCoeff] == 0.25f ? -0.25f : 0.25f;
        changes.add(inputCoeffId, {{0, coeffNormalized(in)}});
        k.script(changes);
        changes.add(lowpassCoeffId, {{0, coeffNormalized(lp)}});
        Values v = {before[parameterCutoff], in, lp};
        Reference during(rate, v);
        const auto x = noise(32, 8);
        EXPECT_TRUE(sameSamples(block(x, changes.changes()), during.run(x)));
        EXPECT_EQ(savedValues(), v);
    }
    // The values saved after a dropped NaN still load.
    testhost::MemoryStream s;
    ASSERT_EQ(component->vtbl->getState(component.get(), s.stream()), kResultOk);
    EXPECT_EQ(setState(s.data()), kResultOk);
}

TEST_P(Params, FailingGetPointOfTheLastPointSkipsOnlyTheAfterCall)
{
    ParameterChanges changes;
    auto& q = changes.add(cutoffId, {{0, cutoffNormalized(400.0)}, {9, cutoffNormalized(4000.0)}});
    q.failPoint = 1;
    block(noise(32), changes.changes());
    EXPECT_EQ(savedValues()[parameterCutoff], cutoffPlain(cutoffNormalized(400.0)));
}

TEST_P(Params, NoQueuesOrAQueueCountOfZeroApplyNothing)
{
    Values before = savedValues();
    ParameterChanges none;
    none.add(cutoffId, {{0, 0.0}});
    none.reportedCount = 0;
    const auto x = noise(32, 10);
    EXPECT_TRUE(sameSamples(block(x, none.changes()), ref->run(x)));
    EXPECT_TRUE(sameSamples(block(x, nullptr), ref->run(x)));
    EXPECT_EQ(savedValues(), before);
}

TEST_P(Params, ValuesOutsideTheUnitRangeAreClamped)
{
    struct Case {
        ParamID id;
        double normalized;
        int field;
        float stored;
    };
    const Case cases[] = {
        {inputCoeffId, 1.7, 1, 1.0f},      {inputCoeffId, -0.2, 1, -1.0f},
        {lowpassCoeffId, 1e300, 2, 1.0f},  {lowpassCoeffId, -INFINITY, 2, -1.0f},
        {cutoffId, 1.5, 0, 20000.0f},      {cutoffId, -0.5, 0, 20.0f},
        {cutoffId, INFINITY, 0, 20000.0f}, {cutoffId, -INFINITY, 0, 20.0f},
    };
    for (const Case& k : cases) {
        ParameterChanges changes;
        changes.add(k.id, {{0, k.normalized}});
        block(noise(16), changes.changes());
        Values v = savedValues();
        const float got[3] = {v[parameterCutoff], v[parameterInputCoeff], v[parameterLowpassCoeff]};
        EXPECT_EQ(got[k.field], k.stored) << "id " << k.id << " normalized " << k.normalized;
    }
}

// A value that 32 bits hold exactly is applied once; one they cannot hold
// is a change each time the host repeats it, and restarts the filter.
TEST_P(Params, RepeatedValueActsAgainOnlyWhenNotExactIn32Bits)
{
    const struct {
        double normalized;
        bool again;
    } cases[] = {{0.0, false}, {0.5, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.normalized);
        Values v = savedValues();
        v[parameterCutoff] = cutoffPlain(k.normalized);
        if (k.normalized == 0.5)
            EXPECT_NEAR(v[parameterCutoff], 632.4555f, 0.001f);
        else
            EXPECT_EQ(v[parameterCutoff], 20.0f);
        Reference from(rate, v);
        const auto x = noise(48, 11), y = noise(48, 12);
        for (int i = 0; i < 2; i++) {
            ParameterChanges changes;
            changes.add(cutoffId, {{0, k.normalized}});
            const auto& in = i == 0 ? x : y;
            if (i == 1 && k.again)
                from = Reference(rate, v);
            EXPECT_TRUE(sameSamples(block(in, changes.changes()), from.run(in))) << "block " << i;
        }
        // Nothing is left pending after the block: the next one goes on
        // without a restart.
        const auto z = noise(48, 14);
        EXPECT_TRUE(sameSamples(block(z), from.run(z))) << "block without changes";
        EXPECT_EQ(savedValues(), v);
    }
}

// While someone else holds the lock, host values go to the audio
// thread's own copy only; the first call that gets the lock hands them on.
// The lock is held, and the copy it guards read, through the record: a
// host's state call would wait for the lock, so none can show them.
TEST_P(Params, HeldLockDefersHostChangesUntilTheNextOwnedCall)
{
    IComponent* c = component.get();
    pluginInstance* r = recordOf(c);
    holdLock(c);
    r->synced = 0;  // as a state save leaves it
    ParameterChanges changes;
    changes.add(cutoffId, {{0, cutoffNormalized(250.0)}});
    changes.add(lowpassCoeffId, {{3, coeffNormalized(-1.0)}});
    const auto x = noise(32, 13);
    EXPECT_TRUE(sameSamples(block(x, changes.changes()), ref->run(x))) << "engine keeps the old values";
    EXPECT_EQ(__atomic_load_n(&r->syncLock, __ATOMIC_SEQ_CST), 1) << "still held by its owner";
    Values v = {cutoffPlain(cutoffNormalized(250.0)), current()[parameterInputCoeff], -1.0f};
    EXPECT_EQ(Values::of(r->stateValues), current());
    freeLock(c);

    Reference next(rate, v);
    EXPECT_TRUE(sameSamples(block(x), next.run(x)));
    EXPECT_EQ(savedValues(), v);
}

INSTANTIATE_TEST_SUITE_P(Editions, Params, ::testing::ValuesIn(testhost::moduleFiles), testhost::editionName);

}  // namespace
