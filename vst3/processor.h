// SPDX-License-Identifier: MIT
// The audio processor: one record answering IComponent, IAudioProcessor
// and IProcessContextRequirements, with the product's engine inside.
#pragma once

#include "float_modes.h"
#include "parameters.h"
#include "engine_calls.h"
#include "vst3.h"

struct pluginInstance {
    // Header: interface pointers, shared count, host context.
    const IComponentVtbl* componentVtbl;
    const IAudioProcessorVtbl* audioProcessorVtbl;
    const IProcessContextRequirementsVtbl* processContextRequirementsVtbl;
    uint32 refCount;
    FUnknown* hostContext;

    // The product's engine, by value (engine_calls.h). It needs no heap
    // memory of its own, so the record holds none and activation and
    // terminate release nothing.
    struct plugin plugin;
    float sampleRate;                       // setupProcessing's, for the next activation
    float activeSampleRate;                 // the one handed to the engine at the last setActive(true)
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
    // The control word of the last process call's caller (audio thread).
    float_modes::Word lastCallerModes;
    // The count of queues that the walk before this call's block found
    // with nothing for the walk after it, or -1 (audio thread).
    int32 queuesDoneBeforeBlock;
};

extern const IComponentVtbl pluginVtblIComponent;
extern const IAudioProcessorVtbl pluginVtblIAudioProcessor;
extern const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements;

// Routing and counting (processor_object.cpp).
// [any thread] Behind every interface's queryInterface; the counts are atomic.
tresult pluginQueryInterface(pluginInstance* self, const TUID iid, void** obj);

// Each slot says its thread: [main thread], [audio thread] or [any thread].

// IComponent (processor_component.cpp; state slots in processor_state.cpp).
// [main thread]
tresult pluginInitialize(IComponent* self, FUnknown* context);
// [main thread]
tresult pluginTerminate(IComponent* self);
// [main thread]
tresult pluginGetControllerClassId(IComponent* self, TUID classId);
// [main thread]
tresult pluginSetIoMode(IComponent* self, IoMode mode);
// [main thread]
int32 pluginGetBusCount(IComponent* self, MediaType type, BusDirection dir);
// [main thread]
tresult pluginGetBusInfo(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
// [main thread]
tresult pluginGetRoutingInfo(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
// [main thread] While inactive; taken up at the next setActive(true).
tresult pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
// [main thread] Never during process.
tresult pluginSetActive(IComponent* self, TBool state);
// [main thread] May overlap process: holds syncLock only around the copies.
tresult pluginSetState(IComponent* self, IBStream* state);
// [main thread] May overlap process: holds syncLock only around the copies.
tresult pluginGetState(IComponent* self, IBStream* state);

// IAudioProcessor (processor_audio.cpp).
// [main thread] While inactive.
tresult pluginSetBusArrangements(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                 SpeakerArrangement* outputs, int32 numOuts);
// [main thread]
tresult pluginGetBusArrangement(IAudioProcessor* self, BusDirection dir, int32 index,
                                SpeakerArrangement* arr);
// [main thread]
tresult pluginCanProcessSampleSize(IAudioProcessor* self, int32 symbolicSampleSize);
// [main thread]
uint32 pluginGetLatencySamples(IAudioProcessor* self);
// [main thread] While inactive.
tresult pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup);
// [audio thread] or [main thread], as the host chooses; does nothing.
tresult pluginSetProcessing(IAudioProcessor* self, TBool state);
// [audio thread] Never waits or allocates (processor_params.cpp).
tresult pluginProcess(IAudioProcessor* self, ProcessData* data);
// [main thread]
uint32 pluginGetTailSamples(IAudioProcessor* self);

// IProcessContextRequirements (processor_component.cpp).
// [main thread]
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
