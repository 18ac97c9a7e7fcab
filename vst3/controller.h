// SPDX-License-Identifier: MIT
// The edit controller: one record answering IEditController and IMidiMapping.
#pragma once

#include "parameters.h"
#include "vst3.h"

struct controller {
    // Header: interface pointers, shared count, host context.
    const IEditControllerVtbl* editControllerVtbl;
    const IMidiMappingVtbl* midiMappingVtbl;
    uint32 refCount;
    FUnknown* hostContext;

    double parameters[parameterCount];    // plain values, data-index order
    IComponentHandler* componentHandler;  // one reference held
};

extern const IEditControllerVtbl controllerVtblIEditController;
extern const IMidiMappingVtbl controllerVtblIMidiMapping;

// IEditController (controller.cpp).
tresult controllerInitialize(IEditController* self, FUnknown* context);
tresult controllerTerminate(IEditController* self);
tresult controllerSetComponentState(IEditController* self, IBStream* state);
tresult controllerSetState(IEditController* self, IBStream* state);
tresult controllerGetState(IEditController* self, IBStream* state);
int32 controllerGetParameterCount(IEditController* self);
tresult controllerGetParameterInfo(IEditController* self, int32 paramIndex, ParameterInfo* info);
tresult controllerGetParamStringByValue(IEditController* self, ParamID id, ParamValue valueNormalized,
                                        TChar* string);
tresult controllerGetParamValueByString(IEditController* self, ParamID id, TChar* string,
                                        ParamValue* valueNormalized);
ParamValue controllerNormalizedParamToPlain(IEditController* self, ParamID id, ParamValue valueNormalized);
ParamValue controllerPlainParamToNormalized(IEditController* self, ParamID id, ParamValue plainValue);
ParamValue controllerGetParamNormalized(IEditController* self, ParamID id);
tresult controllerSetParamNormalized(IEditController* self, ParamID id, ParamValue value);
tresult controllerSetComponentHandler(IEditController* self, IComponentHandler* handler);
void* controllerCreateView(IEditController* self, FIDString name);

// IMidiMapping (controller.cpp).
tresult controllerGetMidiControllerAssignment(IMidiMapping* self, int32 busIndex, int16 channel,
                                              CtrlNumber midiControllerNumber, ParamID* id);

inline controller* controllerFromEditController(IEditController* p) { return (controller*)p; }
inline controller* controllerFromMidiMapping(IMidiMapping* p) { return (controller*)((void**)p - 1); }
