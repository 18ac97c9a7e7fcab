// Heap use as the module makes it: none inside process, one block per
// state call, released before the call returns. This executable puts its
// own malloc in front of the C library's (its symbols are exported, so the
// loaded module's calls land here), so it is built without sanitizers.
#include "processor_fixture.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
// Counted only on the thread and while a test asks for it.
thread_local bool counting = false;
thread_local long allocations = 0, releases = 0;
}  // namespace

extern "C" void* malloc(size_t n)
{
    if (counting)
        allocations++;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (counting)
        allocations++;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (counting)
        allocations++;
    return __libc_realloc(p, n);
}
extern "C" void free(void* p)
{
    if (counting && p)
        releases++;
    __libc_free(p);
}

using namespace proctest;

namespace {

struct Count {
    Count() { allocations = releases = 0, counting = true; }
    ~Count() { counting = false; }
};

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

TEST_P(HeapUse, EachStateCallTakesOneBlockAndGivesItBack)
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
    // is the module's own buffer.
    EXPECT_EQ(loadA, 1);
    EXPECT_EQ(loadR, 1);
    EXPECT_EQ(saveA, 1);
    EXPECT_EQ(saveR, 1);

    // A refused state releases its buffer too.
    testhost::MemoryStream bad(std::vector<uint8_t>(13, 0));
    {
        Count c;
        EXPECT_EQ(component->vtbl->setState(component.get(), bad.stream()), kResultFalse);
        EXPECT_EQ(allocations, 1);
        EXPECT_EQ(releases, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, HeapUse, ::testing::ValuesIn(editions), editionName);

}  // namespace
