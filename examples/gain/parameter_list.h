// SPDX-License-Identifier: MIT
// The gain's parameters: one row (the rows' form and checks:
// parameter_schema.h). A row's position is its number everywhere, as in
// every product's list.
#pragma once

#include <stdint.h>

#include "parameter_schema.h"

enum ParameterNumber {
    parameterGain,  // dB
    parameterCount  // not a parameter: how many there are
};

inline constexpr ParameterListRow parameterList[parameterCount] = {
    {0x0047A1E5u, "Gain", "Gain", "dB", -60.0, 12.0, 0.0, ParameterMapping::linear, 0, parameterAutomatable,
     ParameterTextFormat::twoDecimals, 1},
};
