// SPDX-License-Identifier: MIT
// The gain: one multiply per sample by a factor made at each change.
#include "plugin.h"

#include <stdint.h>

namespace {

constexpr float log2_10_over_20 = __builtin_bit_cast(float, 0x3E2A152Du);  // log2(10) / 20

// 2^f for f in [0, 1): the series of exp(f ln 2) to its ninth term, in
// Horner form (terms past it stay below 1e-7 here); 1 exactly at f = 0.
float exp2_fraction(float f)
{
    constexpr float c[9] = {
        1.0f,
        __builtin_bit_cast(float, 0x3F317218u),  // ln2
        __builtin_bit_cast(float, 0x3E75FDF0u),  // ln2^2 / 2
        __builtin_bit_cast(float, 0x3D635847u),  // ln2^3 / 6
        __builtin_bit_cast(float, 0x3C1D955Bu),  // ln2^4 / 24
        __builtin_bit_cast(float, 0x3AAEC3FFu),  // ln2^5 / 120
        __builtin_bit_cast(float, 0x39218489u),  // ln2^6 / 720
        __builtin_bit_cast(float, 0x377FE5FEu),  // ln2^7 / 5040
        __builtin_bit_cast(float, 0x35B16011u),  // ln2^8 / 40320
    };
    float r = c[8];
    for (int k = 7; k >= 0; --k)
        r = r * f + c[k];
    return r;
}

}  // namespace

float plugin_factor_of_db(float db)
{
    const float x = db * log2_10_over_20;
    // The whole part, rounded down; -10 <= x < 2 over the row's range.
    int32_t n = (int32_t)x;
    if ((float)n > x)
        --n;
    const float scale = __builtin_bit_cast(float, (uint32_t)(n + 127) << 23);
    return exp2_fraction(x - (float)n) * scale;
}

void plugin_init(plugin* p)
{
    for (int i = 0; i < plugin_param_count; ++i)
        p->value[i] = (float)parameterList[i].defaultPlain;
    p->params_changed = 1;
}

void plugin_set_sample_rate(plugin*, float) { }

void plugin_set_parameter(plugin* p, uint64_t index, float value)
{
    if (index >= (uint64_t)plugin_param_count)
        return;
    p->value[index] = value;
    p->params_changed = 1;
}

void plugin_reset(plugin* p)
{
    p->factor = plugin_factor_of_db(p->value[parameterGain]);
    p->params_changed = 0;
}

void plugin_process(plugin* p, const float* in, float* out, uint32_t n)
{
    if (p->params_changed)
        plugin_reset(p);
    const float g = p->factor;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = in[i] * g;
}
