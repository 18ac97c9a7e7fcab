// SPDX-License-Identifier: MIT
// The host-side objects behave as the plug-in tests assume: the stream's
// faults do what they say, the scripted queues answer what was scripted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host_objects.h"
#include "memory_stream.h"
#include "parameter_changes.h"

namespace {

using testhost::MemoryStream;
using testhost::ParameterChanges;

// Drives the in-memory stream, the scripted parameter queues and the counting host objects through
// their vtables, as a plug-in would, and checks the answers against plain C++ state read from the
// same objects. Each test builds its own objects, so nothing carries over between tests. Within a
// test the order of calls matters, because the stream's position and the reference counters move
// with each step. The helper fills streams with 1, 2, 3 and so on, so a byte's value tells where
// it came from.
std::vector<uint8_t> bytes(int n)
{
    std::vector<uint8_t> v((size_t)n);
    for (int i = 0; i < n; i++)
        v[(size_t)i] = (uint8_t)(i + 1);
    return v;
}

TEST(MemoryStream, ReadsAndWritesInPlace)
{
    MemoryStream m(bytes(12));
    IBStream* s = m.stream();
    uint8_t buffer[16] = {};
    int32 got = -1;
    ASSERT_EQ(s->vtbl->read(s, buffer, 5, &got), kResultOk);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(buffer[4], 5);
    // 5 of the 12 bytes are gone, so 7 remain. A short read still answers kResultOk, and only the
    // count tells the caller that less arrived.
    ASSERT_EQ(s->vtbl->read(s, buffer, 16, &got), kResultOk);
    EXPECT_EQ(got, 7);  // only what is left
    // Now at the end: reading nothing is a success too, and the count pointer may be null.
    ASSERT_EQ(s->vtbl->read(s, buffer, 16, nullptr), kResultOk);
    int64 pos = -1;
    ASSERT_EQ(s->vtbl->seek(s, 2, kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(pos, 2);
    uint8_t put[3] = {0xAA, 0xBB, 0xCC};
    // Overwrites bytes 2 to 4, inside the 12 there are, so the size stays the same.
    ASSERT_EQ(s->vtbl->write(s, put, 3, &got), kResultOk);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(m.data()[2], 0xAA);
    EXPECT_EQ(m.data().size(), 12u);
    ASSERT_EQ(s->vtbl->seek(s, -1, kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 11);
    // From position 11 three bytes fill 11, 12 and 13, which makes both the size and the position
    // 14.
    ASSERT_EQ(s->vtbl->write(s, put, 3, nullptr), kResultOk);
    EXPECT_EQ(m.data().size(), 14u);  // writing past the end grows the data
    ASSERT_EQ(s->vtbl->tell(s, &pos), kResultOk);
    EXPECT_EQ(pos, 14);
    // 14 - 20 would be -6, before the start, so the seek is refused.
    EXPECT_EQ(s->vtbl->seek(s, -20, kIBSeekCur, nullptr), kInvalidArgument);
}

TEST(MemoryStream, Faults)
{
    // One row per fault: arm sets it on a fresh stream, and the rest is what each call must then
    // answer. A fault may touch only its own call, so the other columns stay at kResultOk and 4
    // bytes. Short transfers are no errors: they answer kResultOk with a smaller count.
    struct Case {
        const char* what;
        void (*arm)(MemoryStream&);
        tresult read, write, seek, tell;
        int32 readCount, writeCount;
    } cases[] = {
        {"none", [](MemoryStream&) {}, kResultOk, kResultOk, kResultOk, kResultOk, 4, 4},
        {"read fails", [](MemoryStream& m) { m.faults.failRead = true; }, kResultFalse, kResultOk, kResultOk,
         kResultOk, 0, 4},
        {"write fails", [](MemoryStream& m) { m.faults.failWrite = true; }, kResultOk, kResultFalse,
         kResultOk, kResultOk, 4, 0},
        {"seek fails", [](MemoryStream& m) { m.faults.failSeek = true; }, kResultOk, kResultOk, kResultFalse,
         kResultOk, 4, 4},
        {"tell fails", [](MemoryStream& m) { m.faults.failTell = true; }, kResultOk, kResultOk, kResultOk,
         kResultFalse, 4, 4},
        {"short reads", [](MemoryStream& m) { m.faults.readChunk = 3; }, kResultOk, kResultOk, kResultOk,
         kResultOk, 3, 4},
        {"short writes", [](MemoryStream& m) { m.faults.writeCapacity = 1; }, kResultOk, kResultOk, kResultOk,
         kResultOk, 4, 1},
        {"at the end", [](MemoryStream& m) { m.seekToEnd(); }, kResultOk, kResultOk, kResultOk, kResultOk, 0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream m(bytes(8));
        c.arm(m);
        IBStream* s = m.stream();
        uint8_t buffer[4];
        // Starts at -1 so that a failing read is seen to write 0 itself.
        int32 count = -1;
        EXPECT_EQ(s->vtbl->read(s, buffer, 4, &count), c.read);
        EXPECT_EQ(count, c.readCount);
        // Taken after the read, which has moved the position: with readChunk 3 the write starts at
        // 3, not 4. The position must then advance by the bytes really written, by 1 when
        // writeCapacity is 1.
        int64 before = m.position();
        EXPECT_EQ(s->vtbl->write(s, buffer, 4, &count), c.write);
        EXPECT_EQ(count, c.writeCount);
        EXPECT_EQ(m.position(), before + c.writeCount);
        int64 pos = -1;
        EXPECT_EQ(s->vtbl->seek(s, 0, kIBSeekSet, nullptr), c.seek);
        EXPECT_EQ(s->vtbl->tell(s, &pos), c.tell);
    }
}

TEST(MemoryStream, CountsCallsAndReferences)
{
    MemoryStream m;
    IBStream* s = m.stream();
    // The interface pointer leads back to the object that owns it.
    EXPECT_EQ(MemoryStream::from(s), &m);
    // A new stream already counts one reference, so addRef answers 2 and release goes back to 1.
    EXPECT_EQ(s->vtbl->addRef(s), 2u);
    EXPECT_EQ(s->vtbl->release(s), 1u);
    int64 pos;
    s->vtbl->tell(s, &pos);
    EXPECT_EQ(m.addRefs, 1);
    EXPECT_EQ(m.releases, 1);
    EXPECT_EQ(m.tells, 1);

    // A successful query adds a reference that shows like an addRef.
    void* obj = nullptr;
    ASSERT_EQ(s->vtbl->queryInterface(s, iidFUnknown.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, s);
    EXPECT_EQ(m.addRefs, 2);
    EXPECT_EQ(m.refCount, 2u);
    // A refused query clears the pointer, which still held the stream from the query before, and
    // adds no reference.
    EXPECT_EQ(s->vtbl->queryInterface(s, iidIComponent.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(m.addRefs, 2);
}

TEST(ParameterChanges, AnswersAsScripted)
{
    ParameterChanges changes;
    changes.add(7, {{0, 0.25}, {31, 0.75}});
    // The null entry takes index 1, so the queue added next is found at index 2.
    changes.addNull();
    testhost::ParamValueQueue& failing = changes.add(0x7FFFFFFF, {{0, 0.5}, {4, 0.6}});
    // Point 1 exists but refuses to be read, while point 0 of the same queue still answers.
    failing.failPoint = 1;
    IParameterChanges* c = changes.changes();
    ASSERT_EQ(c->vtbl->getParameterCount(c), 3);
    EXPECT_EQ(c->vtbl->getParameterData(c, 1), nullptr);
    // With three entries the valid indices are 0 to 2; an index on either side gives null.
    EXPECT_EQ(c->vtbl->getParameterData(c, 3), nullptr);
    EXPECT_EQ(c->vtbl->getParameterData(c, -1), nullptr);

    IParamValueQueue* q = c->vtbl->getParameterData(c, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->vtbl->getParameterId(q), 7u);
    ASSERT_EQ(q->vtbl->getPointCount(q), 2);
    int32 offset = -1;
    ParamValue value = -1;
    ASSERT_EQ(q->vtbl->getPoint(q, 1, &offset, &value), kResultOk);
    EXPECT_EQ(offset, 31);
    EXPECT_EQ(value, 0.75);
    EXPECT_EQ(q->vtbl->getPoint(q, 2, &offset, &value), kResultFalse);

    IParamValueQueue* f = c->vtbl->getParameterData(c, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->vtbl->getParameterId(f), 0x7FFFFFFFu);
    EXPECT_EQ(f->vtbl->getPoint(f, 0, &offset, &value), kResultOk);
    EXPECT_EQ(f->vtbl->getPoint(f, 1, &offset, &value), kResultFalse);

    // A count larger than the entries: the extra ones are null.
    changes.reportedCount = 5;
    EXPECT_EQ(c->vtbl->getParameterCount(c), 5);
    EXPECT_EQ(c->vtbl->getParameterData(c, 4), nullptr);
}

TEST(HostObjects, CountReferences)
{
    testhost::ComponentHandler handler;
    IComponentHandler* h = handler.handler();
    h->vtbl->addRef(h);
    h->vtbl->addRef(h);
    h->vtbl->release(h);
    // held() leaves out the reference the object starts with: two addRefs less one release is 1,
    // while refCount is 1 + 2 - 1 = 2.
    EXPECT_EQ(handler.held(), 1);
    EXPECT_EQ(handler.refCount, 2u);
    testhost::HostContext context;
    FUnknown* u = context.context();
    void* obj = nullptr;
    EXPECT_EQ(u->vtbl->queryInterface(u, iidFUnknown.bytes, &obj), kResultOk);
    EXPECT_EQ(obj, u);
    // The successful query counts as a held reference, just like an addRef.
    EXPECT_EQ(context.held(), 1);
    EXPECT_EQ(u->vtbl->queryInterface(u, iidIComponent.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
