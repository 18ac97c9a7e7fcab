// SPDX-License-Identifier: MIT
// The memory stream's IBStream slots.
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Serves the plug-in's stream calls from a byte vector with one position that reads and writes
// share. Each slot maps the interface pointer back to its MemoryStream; read, write, seek and tell
// then count the call, apply the faults that are switched on and move the position. Counting comes
// first, so a refused call shows up in the counters too. References are only counted: the object
// belongs to the test, and no slot deletes it.
MemoryStream* self(IBStream* s) { return MemoryStream::from(s); }

tresult streamQueryInterface(IBStream* s, const TUID iid, void** obj)
{
    // Only the FUnknown identifier is answered, and the reference given out with it counts as an
    // addRef, so the plug-in owes one release for it.
    if (uidEqual(iid, iidFUnknown)) {
        *obj = s;
        self(s)->refCount++;
        self(s)->addRefs++;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 streamAddRef(IBStream* s)
{
    self(s)->addRefs++;
    return ++self(s)->refCount;
}

// Nothing is freed at zero, so a test can still read refCount afterwards; balanced calls leave it
// at 1.
uint32 streamRelease(IBStream* s)
{
    self(s)->releases++;
    return --self(s)->refCount;
}

tresult streamRead(IBStream* s, void* buffer, int32 numBytes, int32* numBytesRead)
{
    MemoryStream* m = self(s);
    m->reads++;
    // The count is zeroed before the later refusals, so a failed read reports 0 bytes instead of a
    // stale number.
    if (numBytesRead)
        *numBytesRead = 0;
    else if (!m->faults.nullCountsOk)
        return kInvalidArgument;
    if (m->faults.failRead || numBytes < 0)
        return kResultFalse;
    int64 size = (int64)m->data().size();
    // A seek may have left the position past the end, which makes the difference negative. With 10
    // bytes, a read of 16 at position 8 gives 2; at position 12 it gives -2, raised to 0. Reading
    // at the end is therefore kResultOk with 0 bytes.
    int64 n = std::max<int64>(0, std::min<int64>(numBytes, size - m->position()));
    if (m->faults.readChunk >= 0)
        n = std::min<int64>(n, m->faults.readChunk);
    if (n > 0)
        memcpy(buffer, m->data().data() + m->position(), (size_t)n);
    m->setPosition(m->position() + n);
    if (numBytesRead)
        *numBytesRead = (int32)n;
    return kResultOk;
}

tresult streamWrite(IBStream* s, void* buffer, int32 numBytes, int32* numBytesWritten)
{
    MemoryStream* m = self(s);
    m->writes++;
    if (numBytesWritten)
        *numBytesWritten = 0;
    else if (!m->faults.nullCountsOk)
        return kInvalidArgument;
    if (m->faults.failWrite || numBytes < 0)
        return kResultFalse;
    int64 n = numBytes;
    // The capacity is measured against all bytes accepted so far, overwrites included, not against
    // the size. With capacity 10 and 8 accepted, a write of 4 stores 2 and still returns
    // kResultOk.
    if (m->faults.writeCapacity >= 0)
        n = std::max<int64>(0, std::min<int64>(n, m->faults.writeCapacity - m->bytesWritten));
    // Growing comes before the copy, which needs the room. If the position lies past the end,
    // resize fills the gap with zeros; a write inside the data never shortens it.
    int64 end = m->position() + n;
    if (end > (int64)m->data().size())
        m->data().resize((size_t)end);
    if (n > 0)
        memcpy(m->data().data() + m->position(), buffer, (size_t)n);
    m->setPosition(end);
    m->bytesWritten += n;
    if (numBytesWritten)
        *numBytesWritten = (int32)n;
    return kResultOk;
}

tresult streamSeek(IBStream* s, int64 pos, int32 mode, int64* result)
{
    MemoryStream* m = self(s);
    m->seeks++;
    if (m->faults.failSeek)
        return kResultFalse;
    // The base -1 stands for an unknown mode and is refused below, together with targets before
    // the start. Targets past the end are allowed.
    int64 base = mode == kIBSeekSet ? 0
        : mode == kIBSeekCur        ? m->position()
        : mode == kIBSeekEnd        ? (int64)m->data().size()
                                    : -1;
    if (base < 0 || base + pos < 0)
        return kInvalidArgument;
    m->setPosition(base + pos);
    if (result)
        *result = m->position();
    return kResultOk;
}

tresult streamTell(IBStream* s, int64* pos)
{
    MemoryStream* m = self(s);
    m->tells++;
    if (m->faults.failTell || !pos)
        return kResultFalse;
    *pos = m->position();
    return kResultOk;
}

const IBStreamVtbl streamVtbl = {
    .queryInterface = streamQueryInterface,
    .addRef = streamAddRef,
    .release = streamRelease,
    .read = streamRead,
    .write = streamWrite,
    .seek = streamSeek,
    .tell = streamTell,
};

}  // namespace

MemoryStream::MemoryStream()
    : iface_{{&streamVtbl}, this}
{
}

MemoryStream::MemoryStream(std::vector<uint8_t> contents)
    : iface_{{&streamVtbl}, this}
    , data_(std::move(contents))
{
}

// The cast works because iface is the first member of iface_, so both share one address. The owner
// pointer beside it would go stale in a copy, hence the deleted copy operations.
MemoryStream* MemoryStream::from(IBStream* s) { return reinterpret_cast<decltype(iface_)*>(s)->owner; }

}  // namespace testhost
