// SPDX-License-Identifier: MIT
// The processor's query slots: bus and arrangement queries, the sample
// size, latency and tail, the controller's class, queryInterface through
// each of its three pointers, references taken and given back.
#include <cstring>

#include "fuzz_slots.h"
#include "guarded.h"

namespace fuzzhost {
namespace {

// Draws one processor query from the fuzz input, calls it through the matching interface pointer's
// function table, and checks the result code along with what was written. callProcessorQuery picks
// a function from a table, and that function draws its own arguments from the same provider, so
// the order of the draws decides what a given input means. Records to be filled sit in Guarded
// storage, which shows whether a refused call wrote anything. Reference checks count on the three
// references held through Objects, so every reference taken here is given back before returning.
MediaType anyMediaType(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int32>(-1, 2); }
BusDirection anyDirection(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int32>(-1, 2); }
int32 anyIndex(FuzzedDataProvider& in)
{
    // One branch stays around the only valid index, 0, so that accepted calls are common; the
    // other reaches the extremes of int32.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-1, 2) : in.ConsumeIntegral<int32>();
}
bool isAudioBus(MediaType type, BusDirection dir, int32 index)
{
    // The model the bus checks compare against: one audio bus at index 0 in each direction.
    // busCount passes index 0 to ask whether a type and direction have a bus at all.
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

void busCount(FuzzedDataProvider& in, Objects& o)
{
    const MediaType type = anyMediaType(in);
    const BusDirection dir = anyDirection(in);
    FUZZ_CHECK(o.component->vtbl->getBusCount(o.component, type, dir) == (isAudioBus(type, dir, 0) ? 1 : 0));
}

void busInfo(FuzzedDataProvider& in, Objects& o)
{
    const MediaType type = anyMediaType(in);
    const BusDirection dir = anyDirection(in);
    const int32 index = anyIndex(in);
    Guarded<BusInfo> info;
    const bool null = in.ConsumeBool();
    const tresult r =
        o.component->vtbl->getBusInfo(o.component, type, dir, index, null ? nullptr : info.get());
    // A bad bus is expected to win over a null record: index 1 with a null pointer must give
    // kInvalidArgument, not kResultFalse.
    if (!isAudioBus(type, dir, index))
        FUZZ_CHECK(r == kInvalidArgument && info.untouched());
    else if (null)
        FUZZ_CHECK(r == kResultFalse);
    else {
        // On success the record itself has changed, so only the guards can be compared with the
        // fill, and the fields are read only after this check.
        FUZZ_CHECK(r == kResultOk && info.guardsIntact());
        FUZZ_CHECK(info.value().mediaType == kAudio && info.value().direction == dir);
        FUZZ_CHECK(info.value().channelCount == 1 && info.value().busType == kMain);
    }
}

void routingInfo(FuzzedDataProvider& in, Objects& o)
{
    Guarded<RoutingInfo> inInfo, outInfo;
    RoutingInfo* a = in.ConsumeBool() ? nullptr : inInfo.get();
    RoutingInfo* b = in.ConsumeBool() ? nullptr : outInfo.get();
    FUZZ_CHECK(o.component->vtbl->getRoutingInfo(o.component, a, b) == kNotImplemented);
    // A record whose pointer was passed as null stays at its fill anyway, so one check covers all
    // four null combinations.
    FUZZ_CHECK(inInfo.untouched() && outInfo.untouched());
}

void busArrangement(FuzzedDataProvider& in, Objects& o)
{
    const BusDirection dir = anyDirection(in);
    const int32 index = anyIndex(in);
    Guarded<SpeakerArrangement> arr;
    const bool null = in.ConsumeBool();
    const tresult r =
        o.processor->vtbl->getBusArrangement(o.processor, dir, index, null ? nullptr : arr.get());
    // This slot takes no media type, so kAudio is supplied to reuse the same model.
    if (!isAudioBus(kAudio, dir, index))
        FUZZ_CHECK(r == kInvalidArgument && arr.untouched());
    else if (null)
        FUZZ_CHECK(r == kResultFalse);
    else
        FUZZ_CHECK(r == kResultOk && arr.guardsIntact() && arr.value() == kSpeakerM);
}

void controllerClassId(FuzzedDataProvider& in, Objects& o)
{
    Guarded<TUID> cid;
    if (in.ConsumeBool()) {
        FUZZ_CHECK(o.component->vtbl->getControllerClassId(o.component, nullptr) == kResultFalse);
        return;
    }
    // TUID is an array, so get() points to the whole array and the dereference lets it decay to
    // the byte pointer the slot takes.
    FUZZ_CHECK(o.component->vtbl->getControllerClassId(o.component, *cid.get()) == kResultOk);
    FUZZ_CHECK(cid.guardsIntact() && std::memcmp(cid.get(), o.controllerCid.bytes, sizeof(TUID)) == 0);
}

void scalarQueries(FuzzedDataProvider& in, Objects& o)
{
    const int32 size =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-1, 2) : in.ConsumeIntegral<int32>();
    // kSample32 is the one size accepted; any other value, negative ones included, must give
    // kNotImplemented.
    FUZZ_CHECK(o.processor->vtbl->canProcessSampleSize(o.processor, size) ==
               (size == kSample32 ? kResultOk : kNotImplemented));
    FUZZ_CHECK(o.processor->vtbl->getLatencySamples(o.processor) == 0);
    FUZZ_CHECK(o.processor->vtbl->getTailSamples(o.processor) == kNoTail);
    FUZZ_CHECK(o.requirements->vtbl->getProcessContextRequirements(o.requirements) == 0);
}

// The pointer queryInterface gives for iid, or null for an id the
// processor does not answer.
void* expectedPointer(const Objects& o, const Uid& iid)
{
    // These three ids share one pointer, so asking for FUnknown through any of the interfaces must
    // give the same address, which is how a COM-style host tells that two pointers belong to one
    // object.
    if (uidEqual(iid.bytes, iidFUnknown) || uidEqual(iid.bytes, iidIPluginBase) ||
        uidEqual(iid.bytes, iidIComponent))
        return o.component;
    if (uidEqual(iid.bytes, iidIAudioProcessor))
        return o.processor;
    if (uidEqual(iid.bytes, iidIProcessContextRequirements))
        return o.requirements;
    return nullptr;
}

// Through the pointer chosen: queryInterface, then the reference given
// back; or a reference taken and given back. The fuzzer holds three.
template <class T>
void referenceSlots(FuzzedDataProvider& in, T* from, const Objects& o)
{
    if (in.ConsumeBool()) {
        const uint32 n = from->vtbl->addRef(from);
        // Three references held plus the new one give at least 4. If addRef returns 4, release
        // must return 3, which leaves the count as it was.
        FUZZ_CHECK(n >= 4 && from->vtbl->release(from) == n - 1);
        return;
    }
    const Uid iid = anyIid(in);
    // Starts as its own address, which is neither null nor an interface pointer. A refused query
    // that forgets to store null therefore fails the comparison below.
    void* obj = &obj;
    const tresult r = from->vtbl->queryInterface(from, iid.bytes, &obj);
    void* expected = expectedPointer(o, iid);
    FUZZ_CHECK(obj == expected && r == (expected ? kResultOk : kNoInterface));
    // Given back through the pointer's own interface.
    if (expected == o.component)
        FUZZ_CHECK(o.component->vtbl->release(o.component) >= 3);
    else if (expected == o.processor)
        FUZZ_CHECK(o.processor->vtbl->release(o.processor) >= 3);
    else if (expected)
        FUZZ_CHECK(o.requirements->vtbl->release(o.requirements) >= 3);
}

void references(FuzzedDataProvider& in, Objects& o)
{
    // Each interface has its own function table, so the same checks run through each pointer type.
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: referenceSlots(in, o.component, o); break;
    case 1: referenceSlots(in, o.processor, o); break;
    default: referenceSlots(in, o.requirements, o); break;
    }
}

}  // namespace

void callProcessorQuery(FuzzedDataProvider& in, Objects& o)
{
    using Slot = void (*)(FuzzedDataProvider&, Objects&);
    static const Slot slots[] = {busCount,          busInfo,       routingInfo, busArrangement,
                                 controllerClassId, scalarQueries, references};
    // The range is inclusive, hence the minus one: seven entries give indices 0 to 6. Reordering
    // the table changes which query a stored input reaches.
    slots[in.ConsumeIntegralInRange<size_t>(0, std::size(slots) - 1)](in, o);
}

}  // namespace fuzzhost
