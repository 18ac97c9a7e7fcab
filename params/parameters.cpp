// SPDX-License-Identifier: MIT
// The parameters and their mappings between normalized and plain
// values. The tables are constant data; the operations are pure.
#include "parameters.h"

#include <math.h>

#include "vst3_types.h"

// An ASCII text of the list as a String128.
static constexpr void copyText(const char* text, TChar* string)
{
    int i = 0;
    for (; text[i] != 0; ++i)
        string[i] = (TChar)text[i];
    string[i] = 0;
}

static constexpr bool asciiFits(const char* text)
{
    int i = 0;
    for (; text[i] != 0; ++i) {
        if ((unsigned char)text[i] > 0x7F)
            return false;
    }
    return i < 128;
}

// The host's row of a parameter; its default is the image of the default
// plain value.
static constexpr ParameterInfo parameterInfoOf(int number)
{
    const ParameterListRow& row = parameterList[number];
    ParameterInfo info{};
    info.id = row.id;
    copyText(row.title, info.title);
    copyText(row.shortTitle, info.shortTitle);
    copyText(row.units, info.units);
    info.stepCount = row.stepCount;
    info.defaultNormalizedValue = parameterNormalizedOf(row, row.defaultPlain);
    info.unitId = kRootUnitId;
    info.flags = row.flags;
    return info;
}

static constexpr bool listTextsFit()
{
    for (const ParameterListRow& row : parameterList) {
        if (!asciiFits(row.title) || !asciiFits(row.shortTitle) || !asciiFits(row.units))
            return false;
    }
    return true;
}
static_assert(listTextsFit(), "the list's texts are ASCII and fit a String128");
static_assert(parameterAutomatable == kCanAutomate);

constexpr ParameterTable<ParameterInfo> parameterInfoRows = parameterTableOf<ParameterInfo>(parameterInfoOf);

int parameterIndexForId(ParamID id)
{
    for (int i = 0; i < parameterCount; ++i) {
        if (parameterInfo[i].id == id)
            return i;
    }
    return -1;
}

const parameterInDataEntry* parameterEntryForId(ParamID id, uint64_t* number)
{
    const int index = parameterIndexForId(id);
    if (index < 0)
        return nullptr;
    *number = (uint64_t)index;
    return &parameterInData[index];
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
