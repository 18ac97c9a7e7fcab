// The three parameters: constant tables shared by processor and
// controller, and the mappings between normalized and plain values.
#pragma once

#include <stdint.h>

#include "compile_time_log.h"
#include "plugin.h"
#include "vst3_records.h"

struct parameterInDataEntry {
    uint64_t dspIndex;  // engine parameter number
    double minimum;
    double maximum;
    double defaultPlain;
    uint32_t flags;   // parameterFlag* bits
    double logRatio;  // ln(maximum / minimum) when exponential
};

enum : uint32_t {
    parameterFlagToggle = 1,       // snap to 0 or 1
    parameterFlagToggleAlt = 2,    // same as parameterFlagToggle
    parameterFlagInteger = 4,      // round to nearest integer
    parameterFlagExponential = 8,  // plain = minimum * exp(x * logRatio)
};

// Every engine parameter is a host parameter.
inline constexpr int parameterCount = plugin_param_count;

// Entries from the plain values; logRatio is derived here once, at
// compile time, and never computed at run time.
constexpr parameterInDataEntry parameterLinearEntry(plugin_param dspIndex, double minimum, double maximum)
{
    return {dspIndex, minimum, maximum, plugin_param_default[dspIndex], 0, 0.0};
}
constexpr parameterInDataEntry parameterExponentialEntry(plugin_param dspIndex, double minimum,
                                                         double maximum)
{
    return {dspIndex,
            minimum,
            maximum,
            plugin_param_default[dspIndex],
            parameterFlagExponential,
            compileTimeLog(maximum / minimum)};
}

// In data-index order; every per-parameter value array of the processor,
// the controller and the state follows this order. The defaults are the
// engine's own.
inline constexpr parameterInDataEntry parameterInData[parameterCount] = {
    parameterExponentialEntry(plugin_param_cutoff, 20.0, 20000.0),
    parameterLinearEntry(plugin_param_input_coeff, -1.0, 1.0),
    parameterLinearEntry(plugin_param_lowpass_coeff, -1.0, 1.0),
};

// Data index of each parameter index (the host's order in parameterInfo).
inline constexpr uint64_t parameterInfoToDataIndex[parameterCount] = {0, 1, 2};

// In parameter-index order; defined in parameters.cpp.
extern const ParameterInfo parameterInfo[parameterCount];

// Whether each data index is the engine number (dspIndex) of its entry;
// the processor's reconciliation relies on it.
constexpr bool parameterDataIndexIsEngineIndex()
{
    for (int d = 0; d < parameterCount; ++d) {
        if (parameterInData[d].dspIndex != (uint64_t)d)
            return false;
    }
    return true;
}

// Parameter index 0..2 for an id, or -1 when it is none of the three.
int parameterIndexForId(ParamID id);
double parameterToPlain(const parameterInDataEntry* entry, double normalized);
double parameterToNormalized(const parameterInDataEntry* entry, double plain);
double parameterConstrain(const parameterInDataEntry* entry, double plain);
// The entry of an id, through its parameter index and its data index,
// which goes to *dataIndex; null (and *dataIndex untouched) when the id
// is none of the three.
const parameterInDataEntry* parameterEntryForId(ParamID id, uint64_t* dataIndex);
// plain limited to [minimum, maximum], the lower bound tested first; a
// NaN passes unchanged.
double parameterClamp(const parameterInDataEntry* entry, double plain);
