// SPDX-License-Identifier: MIT
// The processor's three interface tables, its queryInterface routing and
// its shared reference count. Hosts take and drop references on several
// threads, so the count changes only by atomic read-modify-write.
#include <stdlib.h>

#include "processor.h"

// Lets one heap object serve three interfaces. Each interface pointer a host holds is the address
// of a different table field inside the same pluginInstance, so the small per-interface functions
// first convert that address back to the instance and then call the shared query, add or release
// function. All references therefore land in one refCount, whichever interface they came through.
// A successful query adds a reference that the caller must release; an unknown id stores null and
// adds none.
tresult pluginQueryInterface(pluginInstance* self, const TUID iid, void** obj)
{
    // FUnknown gives the component field whichever interface was asked, so a host can compare two
    // FUnknown pointers to tell whether they belong to the same object.
    if (uidEqual(iid, iidFUnknown) || uidEqual(iid, iidIPluginBase) || uidEqual(iid, iidIComponent))
        *obj = &self->componentVtbl;
    else if (uidEqual(iid, iidIAudioProcessor))
        *obj = &self->audioProcessorVtbl;
    else if (uidEqual(iid, iidIProcessContextRequirements))
        *obj = &self->processContextRequirementsVtbl;
    else {
        *obj = nullptr;
        return kNoInterface;
    }
    // Relaxed order is enough for an increment, because the caller already holds a reference that
    // keeps the object alive.
    __atomic_add_fetch(&self->refCount, 1, __ATOMIC_RELAXED);
    return kResultOk;
}

static uint32 pluginAddRef(pluginInstance* self)
{
    return __atomic_add_fetch(&self->refCount, 1, __ATOMIC_RELAXED);
}

// The record is one heap block beginning at its first field. Acquire and
// release order every other thread's last use before the free.
static uint32 pluginRelease(pluginInstance* self)
{
    // The decision uses the value this decrement returned, not a second read of refCount. If two
    // threads release from 2, one gets 1 and the other 0, so just one of them frees the block.
    uint32 count = __atomic_sub_fetch(&self->refCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0)
        free(self);
    // Returns the local copy, since self may already be freed, here or by another thread.
    return count;
}

static tresult pluginIComponentQueryInterface(IComponent* self, const TUID iid, void** obj)
{
    return pluginQueryInterface(pluginFromComponent(self), iid, obj);
}
static uint32 pluginIComponentAddRef(IComponent* self) { return pluginAddRef(pluginFromComponent(self)); }
static uint32 pluginIComponentRelease(IComponent* self) { return pluginRelease(pluginFromComponent(self)); }

// The pointer received here is not the start of the instance's component field, so it needs its
// own conversion; pluginFromComponent would compute a wrong address.
static tresult pluginIAudioProcessorQueryInterface(IAudioProcessor* self, const TUID iid, void** obj)
{
    return pluginQueryInterface(pluginFromAudioProcessor(self), iid, obj);
}
static uint32 pluginIAudioProcessorAddRef(IAudioProcessor* self)
{
    return pluginAddRef(pluginFromAudioProcessor(self));
}
static uint32 pluginIAudioProcessorRelease(IAudioProcessor* self)
{
    return pluginRelease(pluginFromAudioProcessor(self));
}

static tresult pluginIProcessContextRequirementsQueryInterface(IProcessContextRequirements* self,
                                                               const TUID iid, void** obj)
{
    return pluginQueryInterface(pluginFromContextRequirements(self), iid, obj);
}
static uint32 pluginIProcessContextRequirementsAddRef(IProcessContextRequirements* self)
{
    return pluginAddRef(pluginFromContextRequirements(self));
}
static uint32 pluginIProcessContextRequirementsRelease(IProcessContextRequirements* self)
{
    return pluginRelease(pluginFromContextRequirements(self));
}

// Hosts call through these tables by slot position, so the entries must match the order of the
// struct's members; C++ also requires designated initializers to follow that order.
const IComponentVtbl pluginVtblIComponent = {
    .queryInterface = pluginIComponentQueryInterface,
    .addRef = pluginIComponentAddRef,
    .release = pluginIComponentRelease,
    .initialize = pluginInitialize,
    .terminate = pluginTerminate,
    .getControllerClassId = pluginGetControllerClassId,
    .setIoMode = pluginSetIoMode,
    .getBusCount = pluginGetBusCount,
    .getBusInfo = pluginGetBusInfo,
    .getRoutingInfo = pluginGetRoutingInfo,
    .activateBus = pluginActivateBus,
    .setActive = pluginSetActive,
    .setState = pluginSetState,
    .getState = pluginGetState,
};

const IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    .queryInterface = pluginIAudioProcessorQueryInterface,
    .addRef = pluginIAudioProcessorAddRef,
    .release = pluginIAudioProcessorRelease,
    .setBusArrangements = pluginSetBusArrangements,
    .getBusArrangement = pluginGetBusArrangement,
    .canProcessSampleSize = pluginCanProcessSampleSize,
    .getLatencySamples = pluginGetLatencySamples,
    .setupProcessing = pluginSetupProcessing,
    .setProcessing = pluginSetProcessing,
    .process = pluginProcess,
    .getTailSamples = pluginGetTailSamples,
};

// The first three slots are the same FUnknown functions as in the other tables, but typed and
// converted for this interface's field.
const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    .queryInterface = pluginIProcessContextRequirementsQueryInterface,
    .addRef = pluginIProcessContextRequirementsAddRef,
    .release = pluginIProcessContextRequirementsRelease,
    .getProcessContextRequirements = pluginGetProcessContextRequirements,
};
