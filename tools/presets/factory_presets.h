// SPDX-License-Identifier: MIT
// The factory presets: names a user looks for, with plain values by the
// parameter titles the controller reports.
#pragma once

#include <vector>

namespace presets {

struct PresetValue {
    const char* parameter;  // title
    double plain;
};

struct FactoryPreset {
    const char* name;  // also the file name, without .vstpreset
    std::vector<PresetValue> values;
};

const std::vector<FactoryPreset>& factoryPresets();

}  // namespace presets
