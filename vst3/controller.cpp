// Edit controller operations. (Not yet implemented.)
#include "controller.h"

tresult controllerInitialize(IEditController*, FUnknown*) { return kNotImplemented; }
tresult controllerTerminate(IEditController*) { return kNotImplemented; }
tresult controllerSetComponentState(IEditController*, IBStream*) { return kNotImplemented; }
tresult controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
tresult controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }
int32 controllerGetParameterCount(IEditController*) { return 0; }
tresult controllerGetParameterInfo(IEditController*, int32, ParameterInfo*) { return kNotImplemented; }
ParamValue controllerNormalizedParamToPlain(IEditController*, ParamID, ParamValue) { return 0; }
ParamValue controllerPlainParamToNormalized(IEditController*, ParamID, ParamValue) { return 0; }
ParamValue controllerGetParamNormalized(IEditController*, ParamID) { return 0; }
tresult controllerSetParamNormalized(IEditController*, ParamID, ParamValue) { return kNotImplemented; }
tresult controllerSetComponentHandler(IEditController*, IComponentHandler*) { return kNotImplemented; }
void* controllerCreateView(IEditController*, FIDString) { return nullptr; }
tresult controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*)
{
    return kNotImplemented;
}
