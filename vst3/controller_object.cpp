// The controller's two interface tables, its queryInterface routing and
// its shared reference count.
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
    self->refCount++;
    return kResultOk;
}

static uint32 controllerAddRef(controller* self) { return ++self->refCount; }

// The record is one heap block beginning at its first field.
static uint32 controllerRelease(controller* self)
{
    uint32 count = --self->refCount;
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
    controllerIEditControllerQueryInterface,
    controllerIEditControllerAddRef,
    controllerIEditControllerRelease,
    controllerInitialize,
    controllerTerminate,
    controllerSetComponentState,
    controllerSetState,
    controllerGetState,
    controllerGetParameterCount,
    controllerGetParameterInfo,
    controllerGetParamStringByValue,
    controllerGetParamValueByString,
    controllerNormalizedParamToPlain,
    controllerPlainParamToNormalized,
    controllerGetParamNormalized,
    controllerSetParamNormalized,
    controllerSetComponentHandler,
    controllerCreateView,
};

const IMidiMappingVtbl controllerVtblIMidiMapping = {
    controllerIMidiMappingQueryInterface,
    controllerIMidiMappingAddRef,
    controllerIMidiMappingRelease,
    controllerGetMidiControllerAssignment,
};
