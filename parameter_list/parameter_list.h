// SPDX-License-Identifier: MIT
// The filter's parameters, listed once (the rows' form and checks:
// parameter_schema.h). A row's position is its number
// everywhere: the engine's parameter number, the index of the value arrays
// of the processor, the controller and the state, and the host's parameter
// index. The engine's defaults, the processor's and the controller's
// tables, parameterInfo, the state layout and the tests' constants are all
// derived from this list. Plain data; it includes nothing of the plug-in,
// so the engine can read it too.
#pragma once

#include <stdint.h>

#include "parameter_schema.h"

// The rows' numbers, in the order of the list below.
enum ParameterNumber {
    parameterCutoff,        // Hz
    parameterInputCoeff,    // weight of the direct input
    parameterLowpassCoeff,  // weight of the lowpass
    parameterCount          // not a parameter: how many there are
};

inline constexpr ParameterListRow parameterList[parameterCount] = {
    {0x6A566FCDu, "Cutoff", "Cutoff", "Hz", 20.0, 20000.0, 1000.0, ParameterMapping::exponential, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals, 1},
    {0x00691A45u, "Input coefficient", "In coeff", "", -1.0, 1.0, 1.0, ParameterMapping::linear, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals, 1},
    {0x006C1B04u, "Lowpass coefficient", "LP coeff", "", -1.0, 1.0, 0.0, ParameterMapping::linear, 0,
     parameterAutomatable, ParameterTextFormat::twoDecimals, 1},
};

// The filter's constants, bit for bit the doubles it has always reported
// and used: the exponential mapping's ratio and the default's normalized
// image (the host's defaultNormalizedValue).
namespace parameterListPins {
constexpr bool sameBits(double a, double b)
{
    return __builtin_bit_cast(uint64_t, a) == __builtin_bit_cast(uint64_t, b);
}
static_assert(sameBits(parameterLogRatioOf(parameterList[parameterCutoff]), 6.907755278982137));
static_assert(sameBits(parameterNormalizedOf(parameterList[parameterCutoff], 1000.0), 0.5663233347786729));
static_assert(sameBits(parameterNormalizedOf(parameterList[parameterInputCoeff], 1.0), 1.0));
static_assert(sameBits(parameterNormalizedOf(parameterList[parameterLowpassCoeff], 0.0), 0.5));
}  // namespace parameterListPins
