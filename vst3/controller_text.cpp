// The controller's two text slots. (Not yet implemented.)
#include "controller.h"

tresult controllerGetParamStringByValue(IEditController*, ParamID, ParamValue, TChar*) { return kNotImplemented; }
tresult controllerGetParamValueByString(IEditController*, ParamID, TChar*, ParamValue*) { return kNotImplemented; }
