// SPDX-License-Identifier: MIT
// The edit controller: one record answering IEditController and IMidiMapping.
#pragma once

#include "parameters.h"
#include "vst3.h"

// Holds the whole controller in one record whose first two fields double as its interface
// pointers. The host sees the address of one of those fields, and the inline functions at the end
// turn it back into the record, so their order must not change. Both interfaces share one
// reference count and the same stored values.
struct controller {
    // Header: interface pointers, shared count, host context.
    const IEditControllerVtbl* editControllerVtbl;
    const IMidiMappingVtbl* midiMappingVtbl;
    // Starts at 1 for the creator; the release that brings it to 0 frees the record.
    uint32 refCount;
    // Non-null between initialize and terminate; this is what makes a repeated initialize fail.
    FUnknown* hostContext;

    // All zero after creation; initialize puts the defaults in.
    double parameters[parameterCount];    // plain values, data-index order
    // Null when none is set. The reference is given back on replacement or when the record is
    // freed.
    IComponentHandler* componentHandler;  // one reference held
};

extern const IEditControllerVtbl controllerVtblIEditController;
extern const IMidiMappingVtbl controllerVtblIMidiMapping;

// Each slot says its thread. The controller is the host's main thread's
// alone: it has no lock and shares nothing with the processor. Its
// queryInterface, addRef and release (controller_object.cpp) are [any thread].

// IEditController (controller.cpp).
// [main thread]
tresult controllerInitialize(IEditController* self, FUnknown* context);
// [main thread]
tresult controllerTerminate(IEditController* self);
// [main thread]
tresult controllerSetComponentState(IEditController* self, IBStream* state);
// [main thread]
tresult controllerSetState(IEditController* self, IBStream* state);
// [main thread]
tresult controllerGetState(IEditController* self, IBStream* state);
// [main thread]
int32 controllerGetParameterCount(IEditController* self);
// [main thread]
tresult controllerGetParameterInfo(IEditController* self, int32 paramIndex, ParameterInfo* info);
// [main thread]
tresult controllerGetParamStringByValue(IEditController* self, ParamID id, ParamValue valueNormalized,
                                        TChar* string);
// [main thread]
tresult controllerGetParamValueByString(IEditController* self, ParamID id, TChar* string,
                                        ParamValue* valueNormalized);
// [main thread]
ParamValue controllerNormalizedParamToPlain(IEditController* self, ParamID id, ParamValue valueNormalized);
// [main thread]
ParamValue controllerPlainParamToNormalized(IEditController* self, ParamID id, ParamValue plainValue);
// [main thread]
ParamValue controllerGetParamNormalized(IEditController* self, ParamID id);
// [main thread]
tresult controllerSetParamNormalized(IEditController* self, ParamID id, ParamValue value);
// [main thread]
tresult controllerSetComponentHandler(IEditController* self, IComponentHandler* handler);
// [main thread]
void* controllerCreateView(IEditController* self, FIDString name);

// IMidiMapping (controller.cpp).
// [main thread]
tresult controllerGetMidiControllerAssignment(IMidiMapping* self, int32 busIndex, int16 channel,
                                              CtrlNumber midiControllerNumber, ParamID* id);

inline controller* controllerFromEditController(IEditController* p) { return (controller*)p; }
// The second interface field lies one pointer into the record: with 8-byte pointers, an address
// ending at offset 8 steps back to offset 0.
inline controller* controllerFromMidiMapping(IMidiMapping* p) { return (controller*)((void**)p - 1); }
