// SPDX-License-Identifier: MIT
#include "factory_presets.h"

namespace presets {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Titles must match the controller's exactly, since presets_main.cpp looks them up by
// comparison. Each preset sets all three parameters, leaving none at the processor's default.
const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> table = {
        {"Pass-through", {{"Cutoff", 1000}, {"Input coefficient", 1}, {"Lowpass coefficient", 0}}},
        {"Lowpass 1 kHz", {{"Cutoff", 1000}, {"Input coefficient", 0}, {"Lowpass coefficient", 1}}},
        {"Highpass 1 kHz", {{"Cutoff", 1000}, {"Input coefficient", 1}, {"Lowpass coefficient", -1}}},
        {"Highpass 80 Hz (rumble cut)",
         {{"Cutoff", 80}, {"Input coefficient", 1}, {"Lowpass coefficient", -1}}},
        {"Lowpass 5 kHz (soften)", {{"Cutoff", 5000}, {"Input coefficient", 0}, {"Lowpass coefficient", 1}}},
        {"High shelf -6 dB at 2 kHz",
         {{"Cutoff", 2000}, {"Input coefficient", 0.5}, {"Lowpass coefficient", 0.5}}},
        {"Polarity invert", {{"Cutoff", 1000}, {"Input coefficient", -1}, {"Lowpass coefficient", 0}}},
    };
    return table;
}

}  // namespace presets
