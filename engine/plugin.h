// The filter engine: one first-order section in transposed direct form II,
// coefficients from a prewarped bilinear transform. Plain record, no
// allocation, no library calls, single precision throughout.
#pragma once

#include <stdint.h>

// The engine's parameter numbers, as plugin_set_parameter takes them.
enum plugin_param : uint64_t {
    plugin_param_cutoff = 0,
    plugin_param_input_coeff = 1,
    plugin_param_lowpass_coeff = 2,
};
inline constexpr int plugin_param_count = 3;

// Plain values that plugin_init gives, by parameter number. The
// parameter tables take their defaults from here.
inline constexpr float plugin_param_default[plugin_param_count] = {
    1000.0f,  // cutoff, Hz
    1.0f,     // input coefficient
    0.0f,     // lowpass coefficient
};

struct plugin {
    float sample_rate;    // Hz
    float cutoff;         // Hz, 20..20000
    float input_coeff;    // weight of the direct input, -1..1
    float lowpass_coeff;  // weight of the lowpass, -1..1
    float state;          // the section's one state variable
    float b0;             // current input
    float b1;             // previous input
    float a1;             // previous output (plus sign in the denominator)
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

// The defaults of plugin_param_default (1000 Hz, 1, 0); raises
// params_changed. Touches nothing else.
void plugin_init(plugin* p);
// Stores the rate; the caller follows with plugin_reset.
void plugin_set_sample_rate(plugin* p, float sample_rate);
// index is a plugin_param; other numbers are ignored.
void plugin_set_parameter(plugin* p, uint64_t index, float value);
// Coefficients from the current values, state at rest, flag cleared. What
// depends only on the rate, or only on the rate and the cutoff, is kept and
// used again while those inputs keep their bits: the same floats result.
void plugin_reset(plugin* p);
// Resets first if a value changed, then filters n samples; in == out allowed.
void plugin_process(plugin* p, const float* in, float* out, uint32_t n);
