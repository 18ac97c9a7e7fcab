// SPDX-License-Identifier: MIT
// The audio processor: one record answering IComponent, IAudioProcessor
// and IProcessContextRequirements, with the filter engine inside.
#pragma once

#include "parameters.h"
#include "plugin.h"
#include "vst3.h"

struct pluginInstance {
    // Header: interface pointers, shared count, host context.
    const IComponentVtbl* componentVtbl;
    const IAudioProcessorVtbl* audioProcessorVtbl;
    const IProcessContextRequirementsVtbl* processContextRequirementsVtbl;
    uint32 refCount;
    FUnknown* hostContext;

    // The filter engine, by value. It needs no heap memory of its own, so
    // the record holds none and activation and terminate release nothing.
    struct plugin plugin;
    float sampleRate;
    float parameterValues[parameterCount];  // audio thread's copy, data-index order
    float stateValues[parameterCount];      // shared with getState/setState under syncLock
    uint8 syncLock;                         // 0 free, 1 held; taken by exchange, freed by a release store
    uint8 synced;
    uint8 stateLoaded;
    float* inputBuffers[1];
    float* outputBuffers[1];
    uint8 allBusesActive;
    uint8 inputBusActive[1];
    uint8 outputBusActive[1];
    IBStream* stateStream;
};

extern const IComponentVtbl pluginVtblIComponent;
extern const IAudioProcessorVtbl pluginVtblIAudioProcessor;
extern const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements;

// Routing and counting (processor_object.cpp).
tresult pluginQueryInterface(pluginInstance* self, const TUID iid, void** obj);

// IComponent (processor_component.cpp; state slots in processor_state.cpp).
tresult pluginInitialize(IComponent* self, FUnknown* context);
tresult pluginTerminate(IComponent* self);
tresult pluginGetControllerClassId(IComponent* self, TUID classId);
tresult pluginSetIoMode(IComponent* self, IoMode mode);
int32 pluginGetBusCount(IComponent* self, MediaType type, BusDirection dir);
tresult pluginGetBusInfo(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
tresult pluginGetRoutingInfo(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
tresult pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
tresult pluginSetActive(IComponent* self, TBool state);
tresult pluginSetState(IComponent* self, IBStream* state);
tresult pluginGetState(IComponent* self, IBStream* state);

// IAudioProcessor (processor_audio.cpp).
tresult pluginSetBusArrangements(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                 SpeakerArrangement* outputs, int32 numOuts);
tresult pluginGetBusArrangement(IAudioProcessor* self, BusDirection dir, int32 index,
                                SpeakerArrangement* arr);
tresult pluginCanProcessSampleSize(IAudioProcessor* self, int32 symbolicSampleSize);
uint32 pluginGetLatencySamples(IAudioProcessor* self);
tresult pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup);
tresult pluginSetProcessing(IAudioProcessor* self, TBool state);
tresult pluginProcess(IAudioProcessor* self, ProcessData* data);
uint32 pluginGetTailSamples(IAudioProcessor* self);

// IProcessContextRequirements (processor_component.cpp).
uint32 pluginGetProcessContextRequirements(IProcessContextRequirements* self);

// Record from an interface pointer: the n-th interface field is n pointers in.
inline pluginInstance* pluginFromComponent(IComponent* p) { return (pluginInstance*)p; }
inline pluginInstance* pluginFromAudioProcessor(IAudioProcessor* p)
{
    return (pluginInstance*)((void**)p - 1);
}
inline pluginInstance* pluginFromContextRequirements(IProcessContextRequirements* p)
{
    return (pluginInstance*)((void**)p - 2);
}
