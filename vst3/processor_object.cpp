// The processor's three interface tables, its queryInterface routing and
// its shared reference count.
#include <stdlib.h>

#include "processor.h"

tresult pluginQueryInterface(pluginInstance* self, const TUID iid, void** obj)
{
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
    self->refCount++;
    return kResultOk;
}

static uint32 pluginAddRef(pluginInstance* self) { return ++self->refCount; }

// The record is one heap block beginning at its first field.
static uint32 pluginRelease(pluginInstance* self)
{
    uint32 count = --self->refCount;
    if (count == 0)
        free(self);
    return count;
}

static tresult pluginIComponentQueryInterface(IComponent* self, const TUID iid, void** obj)
{
    return pluginQueryInterface(pluginFromComponent(self), iid, obj);
}
static uint32 pluginIComponentAddRef(IComponent* self) { return pluginAddRef(pluginFromComponent(self)); }
static uint32 pluginIComponentRelease(IComponent* self) { return pluginRelease(pluginFromComponent(self)); }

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

const IComponentVtbl pluginVtblIComponent = {
    pluginIComponentQueryInterface,
    pluginIComponentAddRef,
    pluginIComponentRelease,
    pluginInitialize,
    pluginTerminate,
    pluginGetControllerClassId,
    pluginSetIoMode,
    pluginGetBusCount,
    pluginGetBusInfo,
    pluginGetRoutingInfo,
    pluginActivateBus,
    pluginSetActive,
    pluginSetState,
    pluginGetState,
};

const IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    pluginIAudioProcessorQueryInterface,
    pluginIAudioProcessorAddRef,
    pluginIAudioProcessorRelease,
    pluginSetBusArrangements,
    pluginGetBusArrangement,
    pluginCanProcessSampleSize,
    pluginGetLatencySamples,
    pluginSetupProcessing,
    pluginSetProcessing,
    pluginProcess,
    pluginGetTailSamples,
};

const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    pluginIProcessContextRequirementsQueryInterface,
    pluginIProcessContextRequirementsAddRef,
    pluginIProcessContextRequirementsRelease,
    pluginGetProcessContextRequirements,
};
