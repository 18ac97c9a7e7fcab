// SPDX-License-Identifier: MIT
// Hosts take and drop references from several threads at once (a scanner,
// the audio thread querying an interface, the UI thread). Threads here do
// that through every interface pointer of each object; the count must end
// where it started and the last release must free the record once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "edition_tests.h"
#include "module.h"
#include "module_paths.h"
#include "vst3.h"

#if defined(IIR1_COUNT_FREES)
// This executable's free comes before the C library's (its symbols are
// exported), so the loaded module's free lands here. The sanitizer builds
// leave it out: they check double and missing frees themselves, and so
// does valgrind, which takes the module's free over even here.
extern "C" void __libc_free(void*);
namespace {
std::atomic<void*> watchedBlock{nullptr};
std::atomic<int> watchedFrees{0};
}  // namespace
extern "C" void free(void* p)
{
    if (p && p == watchedBlock.load(std::memory_order_relaxed))
        watchedFrees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}
#endif

namespace {

constexpr int threadCount = 4;
constexpr int rounds = 100000;

// One object seen through each of its interface pointers, with the
// identifiers it answers.
struct Object {
    std::vector<FUnknown*> pointers;
    std::vector<Uid> iids;
};

struct Misses {
    std::atomic<long> addRefTooLow{0}, releaseTooLow{0}, queryFailed{0};
};

// Each round adds a reference through one pointer, queries another
// interface through it, then drops both. The creator's reference stays
// held throughout, so no result may fall below 1 (or 2 after an add).
void churn(const Object& o, int seed, std::atomic<bool>& go, Misses& m)
{
    // The wait yields: valgrind runs one thread at a time, and threads
    // spinning without a system call can keep the starter from running
    // there for minutes.
    while (!go.load(std::memory_order_acquire))
        std::this_thread::yield();
    const size_t n = o.pointers.size(), k = o.iids.size();
    for (int i = 0; i < rounds; i++) {
        FUnknown* p = o.pointers[(size_t)(i + seed) % n];
        if (p->vtbl->addRef(p) < 2)
            m.addRefTooLow++;
        void* obj = nullptr;
        if (p->vtbl->queryInterface(p, o.iids[(size_t)(i * 7 + seed) % k].bytes, &obj) != kResultOk || !obj)
            m.queryFailed++;
        else {
            FUnknown* q = static_cast<FUnknown*>(obj);
            if (q->vtbl->release(q) < 2)
                m.releaseTooLow++;
        }
        if (p->vtbl->release(p) < 1)
            m.releaseTooLow++;
    }
}

// Runs the threads over the object whose creator's reference is `held`,
// then gives that reference back.
void runThreadsThenRelease(FUnknown* held, const Object& o)
{
    const uint32 start = testhost::refCountOf(held);
    ASSERT_EQ(start, 1u);
    Misses misses;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; t++)
        threads.emplace_back(churn, std::cref(o), t, std::ref(go), std::ref(misses));
    go.store(true, std::memory_order_release);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(misses.addRefTooLow.load(), 0);
    EXPECT_EQ(misses.releaseTooLow.load(), 0);
    EXPECT_EQ(misses.queryFailed.load(), 0);
    EXPECT_EQ(testhost::refCountOf(held), start) << "the count ends where it started";

#if defined(IIR1_COUNT_FREES)
    // Under valgrind the module's free is valgrind's, which checks this itself.
    const bool counting = std::getenv("IIR1_UNDER_VALGRIND") == nullptr;
    watchedFrees = 0;
    watchedBlock = held;  // the record is one block starting at its first pointer
#endif
    EXPECT_EQ(held->vtbl->release(held), 0u);
#if defined(IIR1_COUNT_FREES)
    watchedBlock = nullptr;
    if (counting) {
        EXPECT_EQ(watchedFrees.load(), 1) << "the record is freed exactly once";
    }
#endif
}

// Every interface pointer of o, taken by query; the queries' references
// are given back at once, the pointers stay valid while the object lives.
void addPointers(FUnknown* from, Object& o)
{
    for (const Uid& iid : o.iids) {
        void* obj = nullptr;
        ASSERT_EQ(from->vtbl->queryInterface(from, iid.bytes, &obj), kResultOk);
        FUnknown* p = static_cast<FUnknown*>(obj);
        bool known = false;
        for (FUnknown* q : o.pointers)
            known = known || q == p;
        if (!known)
            o.pointers.push_back(p);
        p->vtbl->release(p);
    }
}

class ReferenceCount : public ::testing::TestWithParam<testhost::ModuleFile> {
protected:
    void SetUp() override
    {
        module = std::make_unique<testhost::Module>(GetParam().path);
        ASSERT_TRUE(module->loaded()) << module->error();
    }
    std::unique_ptr<testhost::Module> module;
};

TEST_P(ReferenceCount, ProcessorThreadsThroughEveryInterface)
{
    auto component = module->createProcessor();
    ASSERT_TRUE(component);
    Object o;
    o.iids = {iidFUnknown, iidIPluginBase, iidIComponent, iidIAudioProcessor, iidIProcessContextRequirements};
    FUnknown* held = reinterpret_cast<FUnknown*>(component.detach());
    addPointers(held, o);
    ASSERT_EQ(o.pointers.size(), 3u);
    runThreadsThenRelease(held, o);
}

TEST_P(ReferenceCount, ControllerThreadsThroughEveryInterface)
{
    auto controller = module->createController();
    ASSERT_TRUE(controller);
    Object o;
    o.iids = {iidFUnknown, iidIPluginBase, iidIEditController, iidIMidiMapping};
    FUnknown* held = reinterpret_cast<FUnknown*>(controller.detach());
    addPointers(held, o);
    ASSERT_EQ(o.pointers.size(), 2u);
    runThreadsThenRelease(held, o);
}

INSTANTIATE_TEST_SUITE_P(Editions, ReferenceCount, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
