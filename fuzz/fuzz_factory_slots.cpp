// SPDX-License-Identifier: MIT
// The factory's slots: its description and the classes', by any index,
// instances of any class id and interface id, its host context and its
// interfaces. It is the module's static object, so references count
// nothing.
#include <cstring>

#include "fuzz_slots.h"
#include "guarded.h"

namespace fuzzhost {
namespace {

// Calls the plug-in factory's slots with valid and invalid arguments and compares each answer with
// one worked out from those arguments. callFactorySlot lets the input choose between describing
// the classes, creating an instance, and the context and interface calls. No step writes to
// Objects, and an instance made in a step is released in it, so steps may come in any order.
// anyIid serves the controller's steps as well.
int32 anyClassIndex(FuzzedDataProvider& in)
{
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32>(-1, 2) : in.ConsumeIntegral<int32>();
}

// One of getClassInfo, getClassInfo2 and getClassInfoUnicode: the
// class's record at 0 and 1, nothing written elsewhere.
template <class Info, class Call>
void classInfo(int32 index, const Uid& cid, Call call)
{
    Guarded<Info> info;
    const tresult r = call(index, info.get());
    // The range is checked before the record is read, as after a refusal there is no class id in
    // it to compare.
    if (index != 0 && index != 1) {
        FUZZ_CHECK(r == kInvalidArgument && info.untouched());
        return;
    }
    FUZZ_CHECK(r == kResultOk && info.guardsIntact());
    FUZZ_CHECK(std::memcmp(info.value().cid, cid.bytes, sizeof(TUID)) == 0);
}

void describe(FuzzedDataProvider& in, Objects& o)
{
    IPluginFactory3* f = o.factory;
    const int32 index = anyClassIndex(in);
    // Every index but 0 gets the controller's id here, invalid ones too; classInfo returns for
    // those before it looks at cid.
    const Uid& cid = index == 0 ? o.processorCid : o.controllerCid;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        Guarded<PFactoryInfo> info;
        FUZZ_CHECK(f->vtbl->getFactoryInfo(f, info.get()) == kResultOk && info.guardsIntact());
        // The count has to agree with the two indices, 0 and 1, that classInfo accepts.
        FUZZ_CHECK(f->vtbl->countClasses(f) == 2);
        break;
    }
    case 1:
        // The lambda hides which slot is called, so that one check serves three record types.
        classInfo<PClassInfo>(index, cid,
                              [f](int32 i, PClassInfo* p) { return f->vtbl->getClassInfo(f, i, p); });
        break;
    case 2:
        classInfo<PClassInfo2>(index, cid,
                               [f](int32 i, PClassInfo2* p) { return f->vtbl->getClassInfo2(f, i, p); });
        break;
    default:
        classInfo<PClassInfoW>(
            index, cid, [f](int32 i, PClassInfoW* p) { return f->vtbl->getClassInfoUnicode(f, i, p); });
        break;
    }
}

// An instance of either class or of none, through any interface id; one
// made is released at once and freed.
void create(FuzzedDataProvider& in, Objects& o)
{
    IPluginFactory3* f = o.factory;
    const int k = in.ConsumeIntegralInRange<int>(0, 2);
    const Uid cid = k == 0 ? o.processorCid : k == 1 ? o.controllerCid : anyIid(in);
    const Uid iid = anyIid(in);
    // Judged by the bytes and not by k, because the id from anyIid is arbitrary.
    const bool isProcessor = uidEqual(cid.bytes, o.processorCid);
    const bool isController = uidEqual(cid.bytes, o.controllerCid);
    const bool base = uidEqual(iid.bytes, iidFUnknown) || uidEqual(iid.bytes, iidIPluginBase);
    // An instance is handed out only through the base ids or the class's own main interface. The
    // processor's class asked for iidIAudioProcessor, for example, must give kNoInterface, and so
    // must the controller's class asked for iidIComponent.
    const bool answers = (isProcessor && (base || uidEqual(iid.bytes, iidIComponent))) ||
        (isController && (base || uidEqual(iid.bytes, iidIEditController)));
    void* obj = nullptr;
    // The casts only satisfy the parameter type: both ids are raw bytes, not text, and may contain
    // zeros.
    const tresult r = f->vtbl->createInstance(f, (FIDString)cid.bytes, (FIDString)iid.bytes, &obj);
    if (!answers) {
        FUZZ_CHECK(r == kNoInterface && obj == nullptr);
        return;
    }
    // A refused allocation is an answer too.
    FUZZ_CHECK((r == kResultOk) == (obj != nullptr) && (r == kResultOk || r == kOutOfMemory));
    // Every id either class answers gives its first interface pointer.
    if (obj && isProcessor)
        FUZZ_CHECK(static_cast<IComponent*>(obj)->vtbl->release(static_cast<IComponent*>(obj)) == 0);
    else if (obj)
        FUZZ_CHECK(static_cast<IEditController*>(obj)->vtbl->release(static_cast<IEditController*>(obj)) ==
                   0);
}

void contextAndInterfaces(FuzzedDataProvider& in, Objects& o)
{
    IPluginFactory3* f = o.factory;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        FUZZ_CHECK(f->vtbl->setHostContext(f, in.ConsumeBool() ? nullptr : o.context) == kNotImplemented);
        break;
    // The count does not move: addRef does not reach 2, and release does not reach 0.
    case 1: FUZZ_CHECK(f->vtbl->addRef(f) == 1 && f->vtbl->release(f) == 1); break;
    default: {
        const Uid iid = anyIid(in);
        const bool answers = uidEqual(iid.bytes, iidFUnknown) || uidEqual(iid.bytes, iidIPluginFactory) ||
            uidEqual(iid.bytes, iidIPluginFactory2) || uidEqual(iid.bytes, iidIPluginFactory3);
        // Non-null at the start, so that a refused query is seen to write null. A successful one
        // is not released afterwards, since the factory's count never changes.
        void* obj = &obj;
        const tresult r = f->vtbl->queryInterface(f, iid.bytes, &obj);
        FUZZ_CHECK(r == (answers ? kResultOk : kNoInterface) && obj == (answers ? (void*)f : nullptr));
        break;
    }
    }
}

}  // namespace

Uid anyIid(FuzzedDataProvider& in)
{
    static const Uid known[] = {
        iidFUnknown,        iidIPluginBase, iidIPluginFactory,  iidIPluginFactory2,
        iidIPluginFactory3, iidIComponent,  iidIAudioProcessor, iidIProcessContextRequirements,
        iidIEditController, iidIMidiMapping};
    // Known ids come up seven times in eight, as arbitrary bytes would hardly ever get past the
    // refusal.
    if (in.ConsumeIntegralInRange<uint8_t>(0, 7) != 0)
        return known[in.ConsumeIntegralInRange<size_t>(0, std::size(known) - 1)];
    // Zeroed first: ConsumeBytes returns fewer bytes when the input runs out, and the remainder
    // must still be defined.
    Uid any{};
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof any.bytes);
    // An empty vector may return a null data(), which memcpy must not be given even for a length
    // of 0.
    if (!bytes.empty())
        std::memcpy(any.bytes, bytes.data(), bytes.size());
    return any;
}

void callFactorySlot(FuzzedDataProvider& in, Objects& o)
{
    using Slot = void (*)(FuzzedDataProvider&, Objects&);
    static const Slot slots[] = {describe, create, contextAndInterfaces};
    // As with the controller's table, the order of the entries decides what a stored input runs.
    slots[in.ConsumeIntegralInRange<size_t>(0, std::size(slots) - 1)](in, o);
}

}  // namespace fuzzhost
