// SPDX-License-Identifier: MIT
// Edit controller: one plain value per parameter, the host's component
// handler held but never called, no view, no state of its own.
#include <string.h>

#include "controller.h"
#include "parameters.h"
#include "state_format.h"
#include "value_text.h"

// Keeps one plain value per parameter and converts to and from the host's normalized scale at each
// call. Initialize fills the array with defaults, setComponentState overwrites it from the
// processor's state, and setParamNormalized changes a single entry. Calls that take an id go
// through parameterEntryForId, which yields both the table entry and d, the index into the stored
// values. The component handler is independent of this cycle: terminate leaves it in place.
tresult controllerInitialize(IEditController* editController, FUnknown* context)
{
    controller* self = controllerFromEditController(editController);
    // A second initialize while a non-null context is held fails before the loop, so values
    // already set are not reset to defaults.
    if (self->hostContext)
        return kResultFalse;
    // The context is borrowed: no reference is added here, so terminate clears the pointer without
    // a release.
    self->hostContext = context;
    for (int i = 0; i < parameterCount; i++)
        self->parameters[i] = parameterInData[i].defaultPlain;
    return kResultOk;
}

tresult controllerTerminate(IEditController* editController)
{
    controllerFromEditController(editController)->hostContext = nullptr;
    return kResultOk;
}

// The processor's state, of any layout (state_format.h); a longer stream
// is read whole and only the first bytes of the newest layout it holds count.
tresult controllerSetComponentState(IEditController* editController, IBStream* stream)
{
    controller* self = controllerFromEditController(editController);
    // All values are tested before any is stored.
    float values[parameterCount];
    if (!stream || stateReadValues(stream, true, values) != StateReadResult::read)
        return kResultFalse;
    for (int i = 0; i < parameterCount; i++)
        self->parameters[i] = parameterClamp(&parameterInData[i], (double)values[i]);
    return kResultOk;
}

tresult controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
tresult controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }

int32 controllerGetParameterCount(IEditController*) { return parameterCount; }

tresult controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info)
{
    // The unsigned casts fold two tests into one: -1 becomes 4294967295 and fails like any index
    // past the end.
    if ((uint32)paramIndex >= (uint32)parameterCount || !info)
        return kResultFalse;
    memcpy(info, &parameterInfo[paramIndex], sizeof(ParameterInfo));
    return kResultOk;
}

// Unknown ids have no error result here; they give 0.
ParamValue controllerNormalizedParamToPlain(IEditController*, ParamID id, ParamValue valueNormalized)
{
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    return entry ? parameterToPlain(entry, valueNormalized) : 0.0;
}

ParamValue controllerPlainParamToNormalized(IEditController*, ParamID id, ParamValue plainValue)
{
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    return entry ? parameterToNormalized(entry, plainValue) : 0.0;
}

ParamValue controllerGetParamNormalized(IEditController* editController, ParamID id)
{
    controller* self = controllerFromEditController(editController);
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    return entry ? parameterToNormalized(entry, self->parameters[number]) : 0.0;
}

tresult controllerSetParamNormalized(IEditController* editController, ParamID id, ParamValue value)
{
    controller* self = controllerFromEditController(editController);
    uint64_t number;
    const parameterInDataEntry* entry = parameterEntryForId(id, &number);
    // A NaN would reach the host again through getParamNormalized.
    if (!entry || value != value)
        return kResultFalse;
    self->parameters[number] = parameterConstrain(entry, parameterToPlain(entry, value));
    return kResultOk;
}

tresult controllerSetComponentHandler(IEditController* editController, IComponentHandler* handler)
{
    controller* self = controllerFromEditController(editController);
    // Setting the same handler again must stop here: going on would release the held reference,
    // perhaps the last one, before taking a new one.
    if (handler == self->componentHandler)
        return kResultOk;
    if (self->componentHandler)
        self->componentHandler->vtbl->release(self->componentHandler);
    self->componentHandler = handler;
    // A null handler is accepted and just drops the old one.
    if (handler)
        handler->vtbl->addRef(handler);
    return kResultOk;
}

// The text slots: the parameter text cores (value_text.h), wired in.
tresult controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized,
                                        TChar* string)
{
    if (!string)
        return kResultFalse;
    return parameterStringByValue(id, valueNormalized, string);
}

tresult controllerGetParamValueByString(IEditController*, ParamID id, TChar* string,
                                        ParamValue* valueNormalized)
{
    if (!string || !valueNormalized)
        return kResultFalse;
    return parameterValueByString(id, string, valueNormalized);
}

void* controllerCreateView(IEditController*, FIDString) { return nullptr; }

// No MIDI controller is mapped to a parameter, so the id output stays unwritten.
tresult controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*)
{
    return kInvalidArgument;
}
