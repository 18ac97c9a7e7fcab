// SPDX-License-Identifier: MIT
// The component handler's and the host context's slots.
#include "host_objects.h"

namespace testhost {

namespace {

// Implements the host side of two interfaces as plain function tables whose entries count calls. A
// call arrives with only the interface pointer; from() turns it back into the owning object, whose
// counters are then updated. Counts start at 1 and reaching zero destroys nothing, so whoever
// creates an object must keep it alive while the plug-in can still call it.
ComponentHandler* handlerOf(IComponentHandler* h) { return ComponentHandler::from(h); }

tresult handlerQueryInterface(IComponentHandler* h, const TUID iid, void** obj)
{
    if (uidEqual(iid, iidFUnknown)) {
        *obj = h;
        // A successful query hands out a reference, so it counts like addRef. From a fresh object,
        // refCount goes to 2 and held() to 1, and one release brings them back to 1 and 0.
        handlerOf(h)->refCount++;
        handlerOf(h)->addRefs++;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
uint32 handlerAddRef(IComponentHandler* h)
{
    handlerOf(h)->addRefs++;
    return ++handlerOf(h)->refCount;
}
uint32 handlerRelease(IComponentHandler* h)
{
    handlerOf(h)->releases++;
    return --handlerOf(h)->refCount;
}
tresult handlerBeginEdit(IComponentHandler* h, ParamID)
{
    handlerOf(h)->beginEdits++;
    return kResultOk;
}
tresult handlerPerformEdit(IComponentHandler* h, ParamID, ParamValue)
{
    handlerOf(h)->performEdits++;
    return kResultOk;
}
tresult handlerEndEdit(IComponentHandler* h, ParamID)
{
    handlerOf(h)->endEdits++;
    return kResultOk;
}
tresult handlerRestartComponent(IComponentHandler* h, int32)
{
    handlerOf(h)->restarts++;
    return kResultOk;
}

// One constant table serves all handlers, so nothing in it may depend on an instance. Designated
// initializers must keep the order in which the fields are declared.
const IComponentHandlerVtbl handlerVtbl = {
    .queryInterface = handlerQueryInterface,
    .addRef = handlerAddRef,
    .release = handlerRelease,
    .beginEdit = handlerBeginEdit,
    .performEdit = handlerPerformEdit,
    .endEdit = handlerEndEdit,
    .restartComponent = handlerRestartComponent,
};

HostContext* contextOf(FUnknown* u) { return HostContext::from(u); }

tresult contextQueryInterface(FUnknown* u, const TUID iid, void** obj)
{
    // Counted before the id is compared, so refused queries are included.
    contextOf(u)->queries++;
    if (uidEqual(iid, iidFUnknown)) {
        *obj = u;
        contextOf(u)->refCount++;
        contextOf(u)->addRefs++;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
uint32 contextAddRef(FUnknown* u)
{
    contextOf(u)->addRefs++;
    return ++contextOf(u)->refCount;
}
uint32 contextRelease(FUnknown* u)
{
    contextOf(u)->releases++;
    return --contextOf(u)->refCount;
}

const FUnknownVtbl contextVtbl = {
    .queryInterface = contextQueryInterface,
    .addRef = contextAddRef,
    .release = contextRelease,
};

}  // namespace

// Stores this beside the interface; a copied object would carry the source's owner pointer and
// count there.
ComponentHandler::ComponentHandler()
    : iface_{{&handlerVtbl}, this}
{
}

ComponentHandler* ComponentHandler::from(IComponentHandler* h)
{
    // Valid only for a pointer obtained from handler(): iface is the first member, so its address
    // is also that of the enclosing struct, where owner can be read.
    return reinterpret_cast<decltype(iface_)*>(h)->owner;
}

HostContext::HostContext()
    : iface_{{&contextVtbl}, this}
{
}

HostContext* HostContext::from(FUnknown* u) { return reinterpret_cast<decltype(iface_)*>(u)->owner; }

}  // namespace testhost
