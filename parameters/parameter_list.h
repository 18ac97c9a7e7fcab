// SPDX-License-Identifier: MIT
// The plug-in's parameters, listed once. A row's position is its number
// everywhere: the engine's parameter number, the index of the value arrays
// of the processor, the controller and the state, and the host's parameter
// index. The engine's defaults, the processor's and the controller's
// tables, parameterInfo, the state layout and the tests' constants are all
// derived from this list. Plain data; it includes nothing of the plug-in,
// so the engine can read it too.
#pragma once

#include <stdint.h>

// The rows' numbers, in the order of the list below.
enum ParameterNumber {
    parameterCutoff,        // Hz
    parameterInputCoeff,    // weight of the direct input
    parameterLowpassCoeff,  // weight of the lowpass
    parameterCount          // not a parameter: how many there are
};

enum class ParameterMapping : uint8_t {
    linear,       // plain = minimum + (maximum - minimum) * normalized
    exponential,  // plain = minimum * exp(normalized * ln(maximum / minimum))
};

enum class ParameterTextFormat : uint8_t {
    twoDecimals,  // sign, digits, full stop, two digits, truncated (value_text.cpp)
};

// ParameterInfo's flag for a parameter the host may automate (kCanAutomate).
inline constexpr int32_t parameterAutomatable = 1;

struct ParameterListRow {
    uint32_t id;             // the host's ParamID, below 2^31
    const char* title;       // ASCII; the host sees it in UTF-16
    const char* shortTitle;  // ASCII
    const char* units;       // ASCII
    double minimum;          // plain
    double maximum;          // plain
    double defaultPlain;     // plain; the engine takes it as a float
    ParameterMapping mapping;
    int32_t stepCount;  // 0: continuous
    int32_t flags;      // ParameterInfo flags
    ParameterTextFormat textFormat;
};

inline constexpr ParameterListRow parameterList[parameterCount] = {
    {0x6A566FCDu, "Cutoff", "Cutoff", "Hz", 20.0, 20000.0, 1000.0, ParameterMapping::exponential, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals},
    {0x00691A45u, "Input coefficient", "In coeff", "", -1.0, 1.0, 1.0, ParameterMapping::linear, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals},
    {0x006C1B04u, "Lowpass coefficient", "LP coeff", "", -1.0, 1.0, 0.0, ParameterMapping::linear, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals},
};

// A row left out still compiles (it is zeroed); this does not.
constexpr bool parameterListComplete()
{
    for (const ParameterListRow& row : parameterList) {
        if (row.title == nullptr || row.shortTitle == nullptr || row.units == nullptr)
            return false;
        if (!(row.minimum < row.maximum) || row.defaultPlain < row.minimum || row.maximum < row.defaultPlain)
            return false;
        if (row.id >= 0x80000000u)
            return false;
    }
    return true;
}
static_assert(parameterListComplete(), "every parameter needs its whole row, with minimum < maximum");

constexpr bool parameterIdsDistinct()
{
    for (int i = 0; i < parameterCount; ++i) {
        for (int j = 0; j < i; ++j) {
            if (parameterList[i].id == parameterList[j].id)
                return false;
        }
    }
    return true;
}
static_assert(parameterIdsDistinct(), "two parameters share an id");
