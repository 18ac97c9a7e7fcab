// SPDX-License-Identifier: MIT
// Processor lifecycle, its two buses (the product's) and activation.
#include <string.h>

#include "edition.h"
#include "parameters.h"
#include "processor.h"
#include "product.h"
#include "sync_lock.h"

// Handles the component side of the processor: setting up and ending an instance, describing its
// buses and switching them on or off. The bus description and bus activation calls share one
// lookup, audioBus, so they accept the same buses. Activation flags are only stored when a bus is
// switched; pluginSetActive later folds them into allBusesActive and hands the sample rate to the
// engine. Initialization clears both the flags and the rates, so it has to come before either.
static_assert(PRODUCT_BUS_CHANNELS == 1, "the engine's calls carry one channel each way");
static const BusInfo busInfoAudioInput = {
    kAudio, kInput, PRODUCT_BUS_CHANNELS, PRODUCT_INPUT_BUS_NAME_W, kMain, kDefaultActive};
static const BusInfo busInfoAudioOutput = {
    kAudio, kOutput, PRODUCT_BUS_CHANNELS, PRODUCT_OUTPUT_BUS_NAME_W, kMain, kDefaultActive};

// The one audio bus of each direction, or null for anything else.
static const BusInfo* audioBus(MediaType type, BusDirection dir, int32 index)
{
    // Index 0 is the sole valid index in each direction; an event bus, a negative index or index 1
    // gives null.
    if (type != kAudio || index < 0)
        return nullptr;
    if (dir == kOutput)
        return index == 0 ? &busInfoAudioOutput : nullptr;
    if (dir == kInput)
        return index == 0 ? &busInfoAudioInput : nullptr;
    return nullptr;
}

tresult pluginInitialize(IComponent* component, FUnknown* context)
{
    pluginInstance* self = pluginFromComponent(component);
    // A stored non-null context marks the instance as initialized, so a second call is refused
    // before it can reset live values. pluginTerminate clears the pointer and makes initialization
    // possible again.
    if (self->hostContext)
        return kResultFalse;
    self->hostContext = context;

    plugin_init(&self->plugin);
    self->sampleRate = 0;
    self->activeSampleRate = 0;
    for (int i = 0; i < parameterCount; i++) {
        self->parameterValues[i] = (float)parameterInData[i].defaultPlain;
        self->stateValues[i] = (float)parameterInData[i].defaultPlain;
    }
    syncLockRelease(&self->syncLock);
    // Both value copies were just filled with the same defaults, so processParams has nothing to
    // reconcile and can skip the lock.
    self->synced = 1;
    self->stateLoaded = 0;

    // Hosts activate the buses they use before setActive(true).
    self->allBusesActive = 0;
    self->inputBusActive[0] = 0;
    self->outputBusActive[0] = 0;
    return kResultOk;
}

tresult pluginTerminate(IComponent* component)
{
    pluginInstance* self = pluginFromComponent(component);
    self->hostContext = nullptr;
    return kResultOk;
}

tresult pluginGetControllerClassId(IComponent*, TUID classId)
{
    if (!classId)
        return kResultFalse;
    memcpy(classId, dataControllerCID.bytes, sizeof(TUID));
    return kResultOk;
}

tresult pluginSetIoMode(IComponent*, IoMode) { return kNotImplemented; }

int32 pluginGetBusCount(IComponent*, MediaType type, BusDirection dir)
{
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult pluginGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus)
{
    const BusInfo* info = audioBus(type, dir, index);
    if (!info)
        return kInvalidArgument;
    if (!bus)
        return kResultFalse;
    memcpy(bus, info, sizeof(BusInfo));
    return kResultOk;
}

tresult pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult pluginActivateBus(IComponent* component, MediaType type, BusDirection dir, int32 index, TBool state)
{
    pluginInstance* self = pluginFromComponent(component);
    // An unknown bus is refused before any flag changes, which also means that the else branch
    // below can only be the output.
    if (!audioBus(type, dir, index))
        return kInvalidArgument;
    if (dir == kInput)
        self->inputBusActive[0] = state;
    else
        self->outputBusActive[0] = state;
    return kResultOk;
}

tresult pluginSetActive(IComponent* component, TBool state)
{
    pluginInstance* self = pluginFromComponent(component);
    // Deactivating changes nothing here: the flags, the rate and the engine keep what the last
    // activation gave them.
    if (state) {
        // Fixed here: bus switches after activation wait for the next one.
        self->allBusesActive = 1;
        if (!self->inputBusActive[0] || !self->outputBusActive[0])
            self->allBusesActive = 0;
        // This copy holds the rate the engine was given, so a later change of sampleRate does not
        // alter it until the next activation.
        self->activeSampleRate = self->sampleRate;
        plugin_set_sample_rate(&self->plugin, self->activeSampleRate);
        plugin_reset(&self->plugin);
    }
    return kResultOk;
}

uint32 pluginGetProcessContextRequirements(IProcessContextRequirements*) { return 0; }
