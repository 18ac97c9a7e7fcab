// The three parameters and their mappings between normalized and plain
// values. The tables are constant data; the operations are pure.
#include "parameters.h"

#include <math.h>

#include "vst3_types.h"

const ParameterInfo parameterInfo[parameterCount] = {
    {0x6A566FCDu, u"Cutoff", u"Cutoff", u"Hz", 0, 0.5663233347786729, kRootUnitId, kCanAutomate},
    {0x00691A45u, u"Input coefficient", u"In coeff", u"", 0, 1.0, kRootUnitId, kCanAutomate},
    {0x006C1B04u, u"Lowpass coefficient", u"LP coeff", u"", 0, 0.5, kRootUnitId, kCanAutomate},
};

const parameterInDataEntry parameterInData[parameterCount] = {
    {0, 20.0, 20000.0, 1000.0, parameterFlagExponential, 6.907755278982137},
    {1, -1.0, 1.0, 1.0, 0, 0.0},
    {2, -1.0, 1.0, 0.0, 0, 0.0},
};

const uint64_t parameterInfoToDataIndex[parameterCount] = {0, 1, 2};

int parameterIndexForId(ParamID id)
{
    for (int i = 0; i < parameterCount; ++i) {
        if (parameterInfo[i].id == id)
            return i;
    }
    return -1;
}

const parameterInDataEntry* parameterEntryForId(ParamID id, uint64_t* dataIndex)
{
    const int index = parameterIndexForId(id);
    if (index < 0)
        return nullptr;
    *dataIndex = parameterInfoToDataIndex[index];
    return &parameterInData[*dataIndex];
}

double parameterToPlain(const parameterInDataEntry* entry, double normalized)
{
    if (entry->flags & parameterFlagExponential) {
        return entry->minimum * exp(normalized * entry->logRatio);
    }
    return entry->minimum + (entry->maximum - entry->minimum) * normalized;
}

double parameterToNormalized(const parameterInDataEntry* entry, double plain)
{
    if (entry->flags & parameterFlagExponential) {
        return log(plain / entry->minimum) / entry->logRatio;
    }
    return (plain - entry->minimum) / (entry->maximum - entry->minimum);
}

// Round half away from zero to a 32-bit integer. Values whose rounding
// does not fit saturate at the int32 limits, so the conversion is always
// defined; a NaN stays NaN.
static double roundToInt32(double p)
{
    const double q = p >= 0.0 ? p + 0.5 : p + -0.5;
    if (q != q)
        return q;
    if (q >= 2147483648.0)
        return 2147483647.0;
    if (q <= -2147483649.0)
        return -2147483648.0;
    return (double)(int32_t)q;
}

double parameterConstrain(const parameterInDataEntry* entry, double plain)
{
    double p = plain;
    if (entry->flags & (parameterFlagToggle | parameterFlagToggleAlt)) {
        p = 0.5 <= p ? 1.0 : 0.0;
    } else if (entry->flags & parameterFlagInteger) {
        p = roundToInt32(p);
    }
    return parameterClamp(entry, p);
}

double parameterClamp(const parameterInDataEntry* entry, double plain)
{
    if (plain < entry->minimum)
        return entry->minimum;
    if (entry->maximum < plain)
        return entry->maximum;
    return plain;
}
