// SPDX-License-Identifier: MIT
// The VST3 interfaces as records of function pointers. An interface
// pointer points at a field that holds the address of its table; every
// slot takes that interface pointer first. Tables of derived interfaces
// repeat the base slots first, in the standard's order.
#pragma once

#include "vst3_records.h"

// clang-format off
#define VST3_FUNKNOWN_SLOTS(Self)                                          \
    /* Any thread. Match all 16 bytes of iid; on success store the       \
       interface pointer, add one reference, kResultOk; else null and    \
       kNoInterface. */                                                  \
    tresult (*queryInterface)(Self * self, const TUID iid, void** obj);   \
    /* Any thread. Count after the increment. */                         \
    uint32 (*addRef)(Self * self);                                        \
    /* Any thread. Count after the decrement; 0 frees the object. */     \
    uint32 (*release)(Self * self);
// clang-format on

struct FUnknown;
struct FUnknownVtbl {
    VST3_FUNKNOWN_SLOTS(FUnknown)
};
struct FUnknown {
    const FUnknownVtbl* vtbl;
};

// ---- Host objects the plug-in calls ------------------------------------

struct IBStream;
struct IBStreamVtbl {
    VST3_FUNKNOWN_SLOTS(IBStream)
    // Main thread. Reads up to numBytes; numBytesRead may be null.
    tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
    // Main thread. Writes numBytes; numBytesWritten may be null.
    tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    // Main thread. mode is kIBSeekSet, kIBSeekCur or kIBSeekEnd; result may be null.
    tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
    // Main thread. Current position.
    tresult (*tell)(IBStream* self, int64* pos);
};
struct IBStream {
    const IBStreamVtbl* vtbl;
};

struct IParamValueQueue;
struct IParamValueQueueVtbl {
    VST3_FUNKNOWN_SLOTS(IParamValueQueue)
    // Audio thread. The parameter this queue changes.
    ParamID (*getParameterId)(IParamValueQueue* self);
    // Audio thread. Number of points in this block.
    int32 (*getPointCount)(IParamValueQueue* self);
    // Audio thread. Point index: sample offset and normalized value.
    tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
    // Audio thread. Not used by the plug-in.
    tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

struct IParameterChanges;
struct IParameterChangesVtbl {
    VST3_FUNKNOWN_SLOTS(IParameterChanges)
    // Audio thread. Number of queues in this block.
    int32 (*getParameterCount)(IParameterChanges* self);
    // Audio thread. Queue by index, or null.
    IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
    // Audio thread. Not used by the plug-in.
    IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

struct IComponentHandler;
struct IComponentHandlerVtbl {
    VST3_FUNKNOWN_SLOTS(IComponentHandler)
    // Main thread. The plug-in only holds the handler (addRef/release).
    tresult (*beginEdit)(IComponentHandler* self, ParamID id);
    tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
    tresult (*endEdit)(IComponentHandler* self, ParamID id);
    tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};
struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

// ---- Interfaces the plug-in implements ----------------------------------

struct IPluginFactory3;
struct IPluginFactory3Vtbl {
    VST3_FUNKNOWN_SLOTS(IPluginFactory3)
    // Any thread. Vendor, url, email, flags.
    tresult (*getFactoryInfo)(IPluginFactory3* self, PFactoryInfo* info);
    // Any thread. Number of classes.
    int32 (*countClasses)(IPluginFactory3* self);
    // Any thread. kInvalidArgument for an index out of range.
    tresult (*getClassInfo)(IPluginFactory3* self, int32 index, PClassInfo* info);
    // Main thread. New object of class cid answering iid, one reference.
    tresult (*createInstance)(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
    // Any thread. IPluginFactory2: class description with flags and versions.
    tresult (*getClassInfo2)(IPluginFactory3* self, int32 index, PClassInfo2* info);
    // Any thread. IPluginFactory3: class description with UTF-16 texts.
    tresult (*getClassInfoUnicode)(IPluginFactory3* self, int32 index, PClassInfoW* info);
    // Main thread. The host's context object.
    tresult (*setHostContext)(IPluginFactory3* self, FUnknown* context);
};
struct IPluginFactory3 {
    const IPluginFactory3Vtbl* vtbl;
};

struct IComponent;
struct IComponentVtbl {
    VST3_FUNKNOWN_SLOTS(IComponent)
    // Main thread. IPluginBase: first call after creation; context is the host.
    tresult (*initialize)(IComponent* self, FUnknown* context);
    // Main thread. IPluginBase: last call before the final release.
    tresult (*terminate)(IComponent* self);
    // Main thread. Class id of the matching edit controller.
    tresult (*getControllerClassId)(IComponent* self, TUID classId);
    // Main thread. Realtime or offline I/O mode.
    tresult (*setIoMode)(IComponent* self, IoMode mode);
    // Main thread. Number of buses of a media type and direction.
    int32 (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
    // Main thread. Description of one bus.
    tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    // Main thread. Input-to-output routing.
    tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    // Main thread, while inactive. Switch one bus on or off.
    tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
    // Main thread. Activate or deactivate the component.
    tresult (*setActive)(IComponent* self, TBool state);
    // Main or background thread, may overlap process. Load the state.
    tresult (*setState)(IComponent* self, IBStream* state);
    // Main or background thread, may overlap process. Save the state.
    tresult (*getState)(IComponent* self, IBStream* state);
};
struct IComponent {
    const IComponentVtbl* vtbl;
};

struct IAudioProcessor;
struct IAudioProcessorVtbl {
    VST3_FUNKNOWN_SLOTS(IAudioProcessor)
    // Main thread, while inactive. Proposed speaker arrangements.
    tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                  SpeakerArrangement* outputs, int32 numOuts);
    // Main thread. Arrangement of one bus.
    tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index,
                                 SpeakerArrangement* arr);
    // Main thread. kResultOk if the sample size is supported.
    tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
    // Main thread. Latency in samples.
    uint32 (*getLatencySamples)(IAudioProcessor* self);
    // Main thread, while inactive. Sample rate, block size, mode.
    tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
    // Audio or main thread. Processing about to start or stop.
    tresult (*setProcessing)(IAudioProcessor* self, TBool state);
    // Audio thread. One block of audio and parameter changes.
    tresult (*process)(IAudioProcessor* self, ProcessData* data);
    // Main thread. Tail length in samples.
    uint32 (*getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

struct IProcessContextRequirements;
struct IProcessContextRequirementsVtbl {
    VST3_FUNKNOWN_SLOTS(IProcessContextRequirements)
    // Main thread. Flags of the process context fields wanted.
    uint32 (*getProcessContextRequirements)(IProcessContextRequirements* self);
};
struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

struct IEditController;
struct IEditControllerVtbl {
    VST3_FUNKNOWN_SLOTS(IEditController)
    // Main thread. IPluginBase.
    tresult (*initialize)(IEditController* self, FUnknown* context);
    // Main thread. IPluginBase.
    tresult (*terminate)(IEditController* self);
    // Main thread. The processor's saved state.
    tresult (*setComponentState)(IEditController* self, IBStream* state);
    // Main thread. The controller's own state.
    tresult (*setState)(IEditController* self, IBStream* state);
    tresult (*getState)(IEditController* self, IBStream* state);
    // Main thread. Number of parameters.
    int32 (*getParameterCount)(IEditController* self);
    // Main thread. Description of parameter by index.
    tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
    // Main thread. Normalized value to text.
    tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized,
                                     TChar* string);
    // Main thread. Text to normalized value.
    tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string,
                                     ParamValue* valueNormalized);
    // Main thread. Conversions without clamping.
    ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
    ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
    // Main thread. Stored value, normalized.
    ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
    // Main thread. Store a value sent by the host.
    tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
    // Main thread. The host's handler for edits, or null.
    tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
    // Main thread. Editor view; returns an IPlugView pointer or null.
    void* (*createView)(IEditController* self, FIDString name);
};
struct IEditController {
    const IEditControllerVtbl* vtbl;
};

struct IMidiMapping;
struct IMidiMappingVtbl {
    VST3_FUNKNOWN_SLOTS(IMidiMapping)
    // Main thread. Parameter bound to a MIDI controller.
    tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
    const IMidiMappingVtbl* vtbl;
};

// Slot counts, pinned: a slot added or lost would shift every later one.
static_assert(sizeof(FUnknownVtbl) == 3 * sizeof(void*));
static_assert(sizeof(IBStreamVtbl) == 7 * sizeof(void*));
static_assert(sizeof(IParamValueQueueVtbl) == 7 * sizeof(void*));
static_assert(sizeof(IParameterChangesVtbl) == 6 * sizeof(void*));
static_assert(sizeof(IComponentHandlerVtbl) == 7 * sizeof(void*));
static_assert(sizeof(IPluginFactory3Vtbl) == 10 * sizeof(void*));
static_assert(sizeof(IComponentVtbl) == 14 * sizeof(void*));
static_assert(sizeof(IAudioProcessorVtbl) == 11 * sizeof(void*));
static_assert(sizeof(IProcessContextRequirementsVtbl) == 4 * sizeof(void*));
static_assert(sizeof(IEditControllerVtbl) == 18 * sizeof(void*));
static_assert(sizeof(IMidiMappingVtbl) == 4 * sizeof(void*));
static_assert(offsetof(IComponentVtbl, initialize) == 3 * sizeof(void*));
static_assert(offsetof(IComponentVtbl, getState) == 13 * sizeof(void*));
static_assert(offsetof(IAudioProcessorVtbl, process) == 9 * sizeof(void*));
static_assert(offsetof(IEditControllerVtbl, createView) == 17 * sizeof(void*));
static_assert(offsetof(IPluginFactory3Vtbl, createInstance) == 6 * sizeof(void*));
static_assert(offsetof(IPluginFactory3Vtbl, setHostContext) == 9 * sizeof(void*));
static_assert(offsetof(IBStreamVtbl, tell) == 6 * sizeof(void*));
static_assert(offsetof(IParamValueQueueVtbl, getPoint) == 5 * sizeof(void*));
