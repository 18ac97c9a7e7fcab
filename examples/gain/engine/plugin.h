// SPDX-License-Identifier: MIT
// The gain engine: the input times a gain set in dB. Plain record, no
// allocation, no library calls, single precision throughout; the calls
// the VST3 layer makes are those of vst3/engine_calls.h.
#pragma once

#include <stdint.h>

#include "parameter_list.h"

inline constexpr int plugin_param_count = parameterCount;

struct plugin {
    float value[plugin_param_count];  // plain values by parameter number: the gain in dB
    float factor;                     // the gain as a factor, from plugin_reset
    uint8_t params_changed;
};

// The list's defaults (0 dB); raises params_changed.
void plugin_init(plugin* p);
// The gain does not depend on the rate: accepted and not kept.
void plugin_set_sample_rate(plugin* p, float sample_rate);
// index is a parameter number; other numbers are ignored.
void plugin_set_parameter(plugin* p, uint64_t index, float value);
// The factor from the current value; clears params_changed.
void plugin_reset(plugin* p);
// Resets first if a value changed, then n samples; in == out allowed.
void plugin_process(plugin* p, const float* in, float* out, uint32_t n);

// 10^(db / 20) for db in -60..12, as 2^(db * log2(10) / 20), to within
// 2e-7 of it relatively; exactly 1 at 0 dB, so that the default passes
// every input's bits.
float plugin_factor_of_db(float db);
