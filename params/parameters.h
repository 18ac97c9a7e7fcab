// The three parameters: constant tables shared by processor and
// controller, and the mappings between normalized and plain values.
#pragma once

#include <stdint.h>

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

inline constexpr int parameterCount = 3;

extern const ParameterInfo parameterInfo[parameterCount];
extern const parameterInDataEntry parameterInData[parameterCount];
extern const uint64_t parameterInfoToDataIndex[parameterCount];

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
