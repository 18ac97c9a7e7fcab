// SPDX-License-Identifier: MIT
// Object creation through the factory of each edition's built module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editions.h"
#include "module.h"
#include "text.h"

namespace {

using testhost::Module;
using testhost::Ref;

// Checks, for each edition's built module, which class and interface identifiers the factory's
// createInstance accepts and what it leaves behind when it refuses. Every test gets a fresh
// fixture: the module is loaded and entered, its factory is fetched, and the two class ids come
// from the edition's expected values rather than from the module. The tests then call the factory
// through create() or the module's own helpers and judge the outcome by result code, out-pointer
// and the counts that addRef and release return. Objects made through create() are raw pointers,
// so a test must release them itself.
class CreateInstance : public ::testing::TestWithParam<EditionExpectation> {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests use f without
        // checking it again.
        ASSERT_TRUE(module.entered()) << module.error();
        f = module.factory();
        ASSERT_NE(f, nullptr);
    }
    // The identifiers go in as raw bytes with no reordering, so a Uid must already be in the
    // target system's byte order.
    tresult create(const Uid& cid, const Uid& iid, void** obj)
    {
        return f->vtbl->createInstance(f, cid.bytes, iid.bytes, obj);
    }
    Module module{GetParam().file.path};
    IPluginFactory3* f = nullptr;
    Uid processorCid = GetParam().processorCid;
    Uid controllerCid = GetParam().controllerCid;
};

// Releases an object created through its first interface; 0 means freed.
uint32 releaseFirst(void* obj)
{
    // The cast holds for any interface pointer the factory returns, since each interface's table
    // starts with the FUnknown methods.
    auto* u = static_cast<FUnknown*>(obj);
    return u->vtbl->release(u);
}

TEST_P(CreateInstance, AllowedIdentifiersGiveTheRecordWithOneReference)
{
    for (const Uid* iid : {&iidFUnknown, &iidIPluginBase, &iidIComponent}) {
        void* obj = nullptr;
        ASSERT_EQ(create(processorCid, *iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        auto* component = static_cast<IComponent*>(obj);
        // The record's first field is its IComponent pointer: asking it for
        // IComponent gives the same address back.
        void* again = nullptr;
        // A successful query adds a reference even though the address is the same: the count goes
        // from 1 to 2, the first release returns 1 and the second returns 0 and frees the object.
        ASSERT_EQ(component->vtbl->queryInterface(component, iidIComponent.bytes, &again), kResultOk);
        EXPECT_EQ(again, obj);
        EXPECT_EQ(component->vtbl->release(component), 1u);
        EXPECT_EQ(releaseFirst(obj), 0u);
    }
    for (const Uid* iid : {&iidFUnknown, &iidIPluginBase, &iidIEditController}) {
        void* obj = nullptr;
        ASSERT_EQ(create(controllerCid, *iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        auto* controller = static_cast<IEditController*>(obj);
        void* again = nullptr;
        ASSERT_EQ(controller->vtbl->queryInterface(controller, iidIEditController.bytes, &again), kResultOk);
        EXPECT_EQ(again, obj);
        EXPECT_EQ(controller->vtbl->release(controller), 1u);
        EXPECT_EQ(releaseFirst(obj), 0u);
    }
}

// Interfaces reached only by queryInterface, and the other class's
// interfaces, are refused: out-pointer unchanged, nothing allocated
// (a leak would show under the address sanitizer).
TEST_P(CreateInstance, RefusedIdentifiersLeaveOutPointerAlone)
{
    const Uid bogus = uidMake(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    // The allowed identifiers in the other systems' byte order.
    const Uid otherIComponent = target::otherOrder(iidIComponent);
    const Uid otherIEditController = target::otherOrder(iidIEditController);
    const Uid otherIPluginBase = target::otherOrder(iidIPluginBase);
    // What is refused depends on the pair, not on the interface alone: iidIEditController fails
    // with the processor's class id but is accepted with the controller's.
    struct Case {
        const Uid* cid;
        const Uid* iid;
    } cases[] = {
        {&processorCid, &iidIAudioProcessor},
        {&processorCid, &iidIProcessContextRequirements},
        {&processorCid, &iidIEditController},
        {&processorCid, &iidIMidiMapping},
        {&processorCid, &iidIPluginFactory},
        {&processorCid, &bogus},
        {&processorCid, &otherIComponent},
        {&processorCid, &otherIPluginBase},
        {&controllerCid, &otherIEditController},
        {&controllerCid, &otherIPluginBase},
        {&controllerCid, &iidIMidiMapping},
        {&controllerCid, &iidIComponent},
        {&controllerCid, &iidIAudioProcessor},
        {&controllerCid, &iidIPluginFactory3},
        {&controllerCid, &bogus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testhost::hex(c.iid->bytes));
        // The address of a local is neither null nor a possible object, so a write of either kind
        // to the out-pointer would show.
        int marker = 0;
        void* obj = &marker;
        EXPECT_EQ(create(*c.cid, *c.iid, &obj), kNoInterface);
        EXPECT_EQ(obj, &marker);
    }
}

TEST_P(CreateInstance, UnknownClassGivesNull)
{
    const EditionExpectation& e = GetParam();
    // The other editions' class ids are unknown here, as is an id one byte
    // off, and the class ids in the other systems' byte order.
    Uid offByOne = processorCid;
    // Flipping the lowest bit of the last byte leaves the other 15 equal, so a comparison that
    // stopped early would wrongly accept this id.
    offByOne.bytes[15] ^= 1;
    std::vector<Uid> unknown = {offByOne, target::otherOrder(processorCid), target::otherOrder(controllerCid),
                                iidIComponent, iidFUnknown};
    for (const EditionExpectation& other : editionExpectations) {
        // The edition's own ids must stay out of the list, because creation with them succeeds.
        // Making a std::string compares the names by content.
        if (std::string(other.file.edition) != e.file.edition) {
            unknown.push_back(other.processorCid);
            unknown.push_back(other.controllerCid);
        }
    }
    for (const Uid& cid : unknown) {
        SCOPED_TRACE(testhost::hex(cid.bytes));
        int marker = 0;
        void* obj = &marker;
        // The result code is the same as for a refused interface, but here the out-pointer is
        // cleared. It starts out non-null so that the clearing can be seen.
        EXPECT_EQ(create(cid, iidFUnknown, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
}

TEST_P(CreateInstance, TwoCreationsAreIndependent)
{
    for (const Uid* cid : {&processorCid, &controllerCid}) {
        void* a = nullptr;
        void* b = nullptr;
        ASSERT_EQ(create(*cid, iidFUnknown, &a), kResultOk);
        ASSERT_EQ(create(*cid, iidFUnknown, &b), kResultOk);
        ASSERT_NE(a, b);
        auto* ua = static_cast<FUnknown*>(a);
        auto* ub = static_cast<FUnknown*>(b);
        // Raising only the first object's count to 2 while the second stays at 1 shows that the
        // two do not share a counter.
        EXPECT_EQ(ua->vtbl->addRef(ua), 2u);
        EXPECT_EQ(testhost::refCountOf(ub), 1u);
        EXPECT_EQ(ua->vtbl->release(ua), 1u);
        // Freeing one leaves the other usable.
        EXPECT_EQ(ua->vtbl->release(ua), 0u);
        EXPECT_EQ(testhost::refCountOf(ub), 1u);
        EXPECT_EQ(ub->vtbl->release(ub), 0u);
    }
}

// Creation answers from constants: it works before any entry call.
TEST_P(CreateInstance, CreationDoesNotDependOnEntry)
{
    Module unentered(GetParam().file.path, false);
    // The false above leaves out this object's entry call, so the check is loaded() and not
    // entered().
    ASSERT_TRUE(unentered.loaded());
    Ref<IComponent> p = unentered.createProcessor();
    Ref<IEditController> c = unentered.createController();
    EXPECT_TRUE(p);
    EXPECT_TRUE(c);
}

TEST_P(CreateInstance, HelpersFindBothClasses)
{
    Ref<IComponent> p = module.createProcessor();
    Ref<IEditController> c = module.createController();
    ASSERT_TRUE(p);
    ASSERT_TRUE(c);
    // A count of 1 while the Ref holds the object means it took over the reference from creation
    // instead of adding its own.
    EXPECT_EQ(testhost::refCountOf(p.get()), 1u);
    EXPECT_EQ(testhost::refCountOf(c.get()), 1u);
}

// Runs every test above once per edition, with the edition as the name's suffix; gtest needs these
// suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(Editions, CreateInstance, ::testing::ValuesIn(editionExpectations), EditionName());

}  // namespace
