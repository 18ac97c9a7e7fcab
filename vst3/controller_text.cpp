// SPDX-License-Identifier: MIT
// The controller's two text slots: the parameter text cores, wired in.
#include "controller.h"
#include "value_text.h"

// Both slots reject null pointers, then pass the id and value to the shared text routines and
// return their result unchanged; neither touches the controller's stored values.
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
