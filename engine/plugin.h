// SPDX-License-Identifier: MIT
// The filter engine: one first-order section in transposed direct form II,
// coefficients from a prewarped bilinear transform. Plain record, no
// allocation, no library calls, single precision throughout.
#pragma once

#include <stdint.h>

#include "parameter_list.h"

// The engine's parameter numbers are those of the parameter list
// (parameterCutoff, parameterInputCoeff, parameterLowpassCoeff).
inline constexpr int plugin_param_count = parameterCount;

// The plain value that plugin_init gives a parameter: the list's default
// as a float.
constexpr float plugin_param_default(int index) { return (float)parameterList[index].defaultPlain; }

struct plugin {
    float sample_rate;  // Hz
    // Plain values by parameter number: cutoff (Hz, 20..20000), weight of
    // the direct input and weight of the lowpass (-1..1).
    float value[plugin_param_count];
    float state;  // the section's one state variable
    float b0;     // current input
    float b1;     // previous input
    float a1;     // previous output (plus sign in the denominator)
    uint8_t params_changed;
    // What plugin_reset derived from the rate and from the cutoff, kept for
    // the next reset whose inputs have the same bits (see plugin.cpp).
    uint64_t rate_key;
    float rate_limit;  // 0.499 * sample_rate
    float rate_rcp;    // fast_rcp(sample_rate)
    uint64_t cutoff_key;
    float warped;    // prewarping frequency, min(cutoff, rate_limit)
    float warped_k;  // tan(pi * warped / sample_rate) * cutoff
    float warped_r;  // fast_rcp(warped + warped_k)
};

// The defaults of plugin_param_default; raises params_changed. Touches
// nothing else.
void plugin_init(plugin* p);
// Stores the rate; the caller follows with plugin_reset.
void plugin_set_sample_rate(plugin* p, float sample_rate);
// index is a parameter number; other numbers are ignored. Any call raises
// params_changed, so the next block restarts the filter from rest.
void plugin_set_parameter(plugin* p, uint64_t index, float value);
// Coefficients from the current values, state at rest, flag cleared: the
// two steps below, in that order. What depends only on the rate, or only on
// the rate and the cutoff, is kept and used again while those inputs keep
// their bits: the same floats result.
void plugin_reset(plugin* p);
// The coefficients b0, b1, a1 from the rate and the values.
void plugin_reset_coefficients(plugin* p);
// The state at rest for the current coefficients; clears params_changed.
void plugin_reset_state(plugin* p);
// Resets first if a value changed, then filters n samples; in == out allowed.
void plugin_process(plugin* p, const float* in, float* out, uint32_t n);
