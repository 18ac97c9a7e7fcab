// SPDX-License-Identifier: MIT
// Object creation when the heap refuses, and that a refused identifier
// asks the heap for nothing, seen through a module build whose heap
// requests for new objects can be refused and are counted.
#include <gtest/gtest.h>

#include "module.h"
#include "text.h"

namespace {

using testhost::Module;

class CreationHeap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.entered()) << module.error();
        refuse = reinterpret_cast<void (*)(bool)>(module.symbol("probeRefuseHeap"));
        takeRequests = reinterpret_cast<int (*)()>(module.symbol("probeTakeHeapRequests"));
        ASSERT_TRUE(refuse && takeRequests);
        ASSERT_TRUE(module.classIdOf("Audio Module Class", &processorCid));
        ASSERT_TRUE(module.classIdOf("Component Controller Class", &controllerCid));
        takeRequests();
    }
    void TearDown() override
    {
        if (refuse)
            refuse(false);
    }
    tresult create(const Uid& cid, const Uid& iid, void** obj)
    {
        IPluginFactory3* f = module.factory();
        return f->vtbl->createInstance(f, cid.bytes, iid.bytes, obj);
    }

    Module module{CREATION_PROBE_MODULE};
    void (*refuse)(bool) = nullptr;
    int (*takeRequests)() = nullptr;
    Uid processorCid{}, controllerCid{};
};

TEST_F(CreationHeap, RefusedMemoryGivesOutOfMemoryAndLeavesTheOutPointer)
{
    for (const Uid* cid : {&processorCid, &controllerCid}) {
        SCOPED_TRACE(testhost::hex(cid->bytes));
        int marker = 0;
        void* obj = &marker;
        refuse(true);
        EXPECT_EQ(create(*cid, iidFUnknown, &obj), kOutOfMemory);
        refuse(false);
        EXPECT_EQ(obj, &marker);
        EXPECT_EQ(takeRequests(), 1);

        // The next creation, with memory to spare, works as usual.
        ASSERT_EQ(create(*cid, iidFUnknown, &obj), kResultOk);
        ASSERT_NE(obj, &marker);
        auto* u = static_cast<FUnknown*>(obj);
        EXPECT_EQ(u->vtbl->release(u), 0u);
        EXPECT_EQ(takeRequests(), 1);
    }
}

// The interface identifier is checked before anything is allocated, and
// an unknown class allocates nothing either.
TEST_F(CreationHeap, RefusedIdentifiersAskTheHeapForNothing)
{
    const Uid unknown = uidMake(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    struct Case {
        const Uid* cid;
        const Uid* iid;
    } cases[] = {
        {&processorCid, &iidIAudioProcessor},
        {&processorCid, &iidIEditController},
        {&controllerCid, &iidIMidiMapping},
        {&controllerCid, &iidIComponent},
        {&unknown, &iidFUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testhost::hex(c.iid->bytes));
        void* obj = nullptr;
        EXPECT_EQ(create(*c.cid, *c.iid, &obj), kNoInterface);
        EXPECT_EQ(takeRequests(), 0);
    }
}

}  // namespace
