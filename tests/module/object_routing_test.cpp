// SPDX-License-Identifier: MIT
// queryInterface routing and the shared reference count of the processor
// and controller records, through every interface pointer. Run under the
// address sanitizer, a free of the wrong address or a leak fails here.
#include <gtest/gtest.h>

#include <utility>

#include "editions.h"
#include "module.h"
#include "text.h"

namespace {

using testhost::Module;

struct Route {
    const Uid* iid;
    int field;  // interface field of the record the query must give; -1: refused
};

// FUnknown-compatible view of any interface pointer.
FUnknown* unk(void* p) { return static_cast<FUnknown*>(p); }

void* fieldOf(void* record, int field) { return static_cast<void**>(record) + field; }

class ObjectRouting : public ::testing::TestWithParam<EditionExpectation> {
protected:
    void SetUp() override { ASSERT_TRUE(module.entered()) << module.error(); }

    // For each interface pointer of the record, each identifier routes the
    // same way, counts one reference on success and none on refusal.
    void checkRoutes(void* record, int fields, const std::vector<Route>& routes)
    {
        FUnknown* first = unk(record);
        for (int from = 0; from < fields; from++) {
            FUnknown* self = unk(fieldOf(record, from));
            for (const Route& r : routes) {
                SCOPED_TRACE(testing::Message()
                             << "through field " << from << ", iid " << testhost::hex(r.iid->bytes));
                uint32 before = testhost::refCountOf(first);
                void* obj = record;
                tresult result = self->vtbl->queryInterface(self, r.iid->bytes, &obj);
                if (r.field < 0) {
                    EXPECT_EQ(result, kNoInterface);
                    EXPECT_EQ(obj, nullptr);
                    EXPECT_EQ(testhost::refCountOf(first), before);
                    continue;
                }
                ASSERT_EQ(result, kResultOk);
                EXPECT_EQ(obj, fieldOf(record, r.field));
                EXPECT_EQ(testhost::refCountOf(first), before + 1);
                EXPECT_EQ(unk(obj)->vtbl->release(unk(obj)), before);
            }
        }
    }

    // addRef through any pointer is seen through every other one; release
    // of the last reference through pointer `last` frees the whole record.
    void checkCounting(void* record, int fields, int last)
    {
        uint32 expected = 1;
        for (int i = 0; i < fields; i++) {
            FUnknown* p = unk(fieldOf(record, i));
            EXPECT_EQ(p->vtbl->addRef(p), ++expected);
            for (int j = 0; j < fields; j++)
                EXPECT_EQ(testhost::refCountOf(unk(fieldOf(record, j))), expected);
        }
        for (int i = fields - 1; i >= 0; i--) {
            FUnknown* p = unk(fieldOf(record, i));
            EXPECT_EQ(p->vtbl->release(p), --expected);
        }
        ASSERT_EQ(expected, 1u);
        FUnknown* p = unk(fieldOf(record, last));
        EXPECT_EQ(p->vtbl->release(p), 0u);
    }

    void* create(const Uid& cid)
    {
        void* obj = module.create(cid, iidFUnknown);
        EXPECT_NE(obj, nullptr);
        return obj;
    }

    Module module{GetParam().file.path};
    const Uid bogus = uidMake(0x11111111, 0x22222222, 0x33333333, 0x44444444);
};

TEST_P(ObjectRouting, ProcessorRoutes)
{
    void* p = create(GetParam().processorCid);
    ASSERT_NE(p, nullptr);
    checkRoutes(p, 3,
                {{&iidFUnknown, 0},
                 {&iidIPluginBase, 0},
                 {&iidIComponent, 0},
                 {&iidIAudioProcessor, 1},
                 {&iidIProcessContextRequirements, 2},
                 {&iidIEditController, -1},
                 {&iidIMidiMapping, -1},
                 {&iidIPluginFactory, -1},
                 {&bogus, -1}});
    EXPECT_EQ(unk(p)->vtbl->release(unk(p)), 0u);
}

TEST_P(ObjectRouting, ControllerRoutes)
{
    void* c = create(GetParam().controllerCid);
    ASSERT_NE(c, nullptr);
    checkRoutes(c, 2,
                {{&iidFUnknown, 0},
                 {&iidIPluginBase, 0},
                 {&iidIEditController, 0},
                 {&iidIMidiMapping, 1},
                 {&iidIComponent, -1},
                 {&iidIAudioProcessor, -1},
                 {&iidIProcessContextRequirements, -1},
                 {&iidIPluginFactory3, -1},
                 {&bogus, -1}});
    EXPECT_EQ(unk(c)->vtbl->release(unk(c)), 0u);
}

// Identifiers in the other systems' byte order (COM order on Linux and
// macOS, plain order on Windows) must not match, through any pointer.
TEST_P(ObjectRouting, OtherByteOrderIdentifiersDoNotMatch)
{
    void* p = create(GetParam().processorCid);
    void* c = create(GetParam().controllerCid);
    ASSERT_TRUE(p && c);
    for (const Uid* iid : {&iidIPluginBase, &iidIComponent, &iidIAudioProcessor,
                           &iidIProcessContextRequirements, &iidIEditController, &iidIMidiMapping}) {
        const Uid other = target::otherOrder(*iid);
        SCOPED_TRACE(testhost::hex(other.bytes));
        for (auto [record, fields] : {std::pair{p, 3}, std::pair{c, 2}}) {
            for (int field = 0; field < fields; field++) {
                FUnknown* self = unk(fieldOf(record, field));
                void* obj = record;
                EXPECT_EQ(self->vtbl->queryInterface(self, other.bytes, &obj), kNoInterface);
                EXPECT_EQ(obj, nullptr);
            }
        }
    }
    EXPECT_EQ(unk(p)->vtbl->release(unk(p)), 0u);
    EXPECT_EQ(unk(c)->vtbl->release(unk(c)), 0u);
}

TEST_P(ObjectRouting, ProcessorCountIsSharedAndAnyPointerFrees)
{
    for (int last = 0; last < 3; last++) {
        SCOPED_TRACE(last);
        void* p = create(GetParam().processorCid);
        ASSERT_NE(p, nullptr);
        checkCounting(p, 3, last);
    }
}

TEST_P(ObjectRouting, ControllerCountIsSharedAndAnyPointerFrees)
{
    for (int last = 0; last < 2; last++) {
        SCOPED_TRACE(last);
        void* c = create(GetParam().controllerCid);
        ASSERT_NE(c, nullptr);
        checkCounting(c, 2, last);
    }
}

// The host's usual path: query for a second interface, drop the first
// reference, free through the interface obtained by the query.
TEST_P(ObjectRouting, ReleaseThroughQueriedInterfaceFrees)
{
    testhost::Ref<IComponent> component = module.createProcessor();
    ASSERT_TRUE(component);
    auto processor = testhost::query<IAudioProcessor>(component.get(), iidIAudioProcessor);
    ASSERT_TRUE(processor);
    auto requirements =
        testhost::query<IProcessContextRequirements>(processor.get(), iidIProcessContextRequirements);
    ASSERT_TRUE(requirements);
    EXPECT_EQ(testhost::refCountOf(requirements.get()), 3u);
    auto back = testhost::query<FUnknown>(processor.get(), iidFUnknown);
    EXPECT_EQ(static_cast<void*>(back.get()), static_cast<void*>(component.get()));
    back.reset();
    component.reset();
    requirements.reset();
    IAudioProcessor* last = processor.detach();
    EXPECT_EQ(last->vtbl->release(last), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, ObjectRouting, ::testing::ValuesIn(editionExpectations), EditionName());

}  // namespace
