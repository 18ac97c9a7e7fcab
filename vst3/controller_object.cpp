// SPDX-License-Identifier: MIT
// The controller's two interface tables, its queryInterface routing and
// its shared reference count. Hosts take and drop references on several
// threads, so the count changes only by atomic read-modify-write.
#include <stdlib.h>

#include "controller.h"

static tresult controllerQueryInterface(controller* self, const TUID iid, void** obj)
{
    if (uidEqual(iid, iidFUnknown) || uidEqual(iid, iidIPluginBase) || uidEqual(iid, iidIEditController))
        *obj = &self->editControllerVtbl;
    else if (uidEqual(iid, iidIMidiMapping))
        *obj = &self->midiMappingVtbl;
    else {
        *obj = nullptr;
        return kNoInterface;
    }
    __atomic_add_fetch(&self->refCount, 1, __ATOMIC_RELAXED);
    return kResultOk;
}

static uint32 controllerAddRef(controller* self)
{
    return __atomic_add_fetch(&self->refCount, 1, __ATOMIC_RELAXED);
}

// The record is one heap block beginning at its first field. Acquire and
// release order every other thread's last use before the free.
static uint32 controllerRelease(controller* self)
{
    uint32 count = __atomic_sub_fetch(&self->refCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0) {
        // The reference taken in setComponentHandler is ours to give back,
        // or the host's handler would never be freed.
        if (self->componentHandler)
            self->componentHandler->vtbl->release(self->componentHandler);
        free(self);
    }
    return count;
}

static tresult controllerIEditControllerQueryInterface(IEditController* self, const TUID iid, void** obj)
{
    return controllerQueryInterface(controllerFromEditController(self), iid, obj);
}
static uint32 controllerIEditControllerAddRef(IEditController* self)
{
    return controllerAddRef(controllerFromEditController(self));
}
static uint32 controllerIEditControllerRelease(IEditController* self)
{
    return controllerRelease(controllerFromEditController(self));
}

static tresult controllerIMidiMappingQueryInterface(IMidiMapping* self, const TUID iid, void** obj)
{
    return controllerQueryInterface(controllerFromMidiMapping(self), iid, obj);
}
static uint32 controllerIMidiMappingAddRef(IMidiMapping* self)
{
    return controllerAddRef(controllerFromMidiMapping(self));
}
static uint32 controllerIMidiMappingRelease(IMidiMapping* self)
{
    return controllerRelease(controllerFromMidiMapping(self));
}

const IEditControllerVtbl controllerVtblIEditController = {
    .queryInterface = controllerIEditControllerQueryInterface,
    .addRef = controllerIEditControllerAddRef,
    .release = controllerIEditControllerRelease,
    .initialize = controllerInitialize,
    .terminate = controllerTerminate,
    .setComponentState = controllerSetComponentState,
    .setState = controllerSetState,
    .getState = controllerGetState,
    .getParameterCount = controllerGetParameterCount,
    .getParameterInfo = controllerGetParameterInfo,
    .getParamStringByValue = controllerGetParamStringByValue,
    .getParamValueByString = controllerGetParamValueByString,
    .normalizedParamToPlain = controllerNormalizedParamToPlain,
    .plainParamToNormalized = controllerPlainParamToNormalized,
    .getParamNormalized = controllerGetParamNormalized,
    .setParamNormalized = controllerSetParamNormalized,
    .setComponentHandler = controllerSetComponentHandler,
    .createView = controllerCreateView,
};

const IMidiMappingVtbl controllerVtblIMidiMapping = {
    .queryInterface = controllerIMidiMappingQueryInterface,
    .addRef = controllerIMidiMappingAddRef,
    .release = controllerIMidiMappingRelease,
    .getMidiControllerAssignment = controllerGetMidiControllerAssignment,
};
