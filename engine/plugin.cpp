// SPDX-License-Identifier: MIT
// First-order section in transposed direct form II. Coefficients come
// from a bilinear transform prewarped at the (limited) cutoff.
#include "plugin.h"

#include <stdint.h>
#include "fast_math.h"
#include "float_modes.h"
#include "float_ops.h"
#include "plugin_form.h"

namespace {

constexpr float prewarp_limit = __builtin_bit_cast(float, 0x3EFF7CEEu);  // 0.499
constexpr float pi = __builtin_bit_cast(float, 0x40490FDBu);

// True for an infinity or a NaN.
inline bool not_finite(float x) { return (__builtin_bit_cast(uint32_t, x) & 0x7F800000u) == 0x7F800000u; }

}  // namespace

void plugin_init(plugin* p)
{
    for (int i = 0; i < plugin_param_count; ++i)
        p->value[i] = plugin_param_default(i);
    p->params_changed = 1;
}

void plugin_set_sample_rate(plugin* p, float sample_rate) { p->sample_rate = sample_rate; }

void plugin_set_parameter(plugin* p, uint64_t index, float value)
{
    if (index >= (uint64_t)plugin_param_count)
        return;
    p->value[index] = value;
    p->params_changed = 1;
}

namespace {

// A cache key: the input's bits and their complement. A record that no
// reset has written yet (zeroed, or anything else) almost never holds such a
// pair; 0 is never one.
inline uint64_t key_of(float x)
{
    const uint32_t u = __builtin_bit_cast(uint32_t, x);
    return (uint64_t)u | (uint64_t)~u << 32;
}

// Rates and cutoffs from 1 up to 2^24 give only normal numbers (or exact
// zeros) on the way to the kept values, so the flush-to-zero and
// denormals-are-zero modes, which differ between activation and processing,
// cannot change them. Outside that range, and in any rounding mode but the
// default, nothing is kept.
inline bool keepable(float x)
{
    const uint32_t u = __builtin_bit_cast(uint32_t, x);
    return u - 0x3F800000u < 0x4B800000u - 0x3F800000u;
}

}  // namespace

namespace {

// The section's coefficients, as plugin_reset_coefficients stores them.
using section = plugin_form::section<float>;

// GCC keeps the update's results in registers for the block only when it
// inlines the update there. Clang returns them in registers from a call.
// Inlined by clang, or by GCC without optimisation, the update gives a NaN
// from infinite inputs another sign than the reference formulas' code that
// the tests compare with, built the same way (an operation on two NaNs
// passes on the one the compiler's operand order puts first); so those
// builds call it.
#if defined(__clang__) || !defined(__OPTIMIZE__)
#define IIR1_UPDATE_INLINE inline
#else
#define IIR1_UPDATE_INLINE __attribute__((always_inline)) inline
#endif

// The body of plugin_reset_coefficients; the block's own reset takes the
// coefficients from registers rather than from the stores just made.
IIR1_UPDATE_INLINE section update_coefficients(plugin* p)
{
    const float fs = p->sample_rate;
    const float fc = p->value[parameterCutoff];
    const bool keep = (float_modes::read() & float_modes::roundingMask) == 0;

    bool rate_kept = keep && p->rate_key == key_of(fs);
    float limit, rcp_fs;
    if (__builtin_expect(rate_kept, 1)) {
        limit = p->rate_limit;
        rcp_fs = p->rate_rcp;
    } else {
        limit = prewarp_limit * fs;
        rcp_fs = fast_rcp(fs);
        p->cutoff_key = 0;  // derived with another rate
        rate_kept = keep && keepable(fs);
        p->rate_key = rate_kept ? key_of(fs) : 0;
        if (rate_kept) {
            p->rate_limit = limit;
            p->rate_rcp = rcp_fs;
        }
    }

    if (!(keep && p->cutoff_key == key_of(fc))) {
        // Keep the tangent's argument short of its pole at a quarter turn.
        const float fp = fast_min(fc, limit);
        const float w = (pi * fp) * rcp_fs;
        const float t = fast_tan(w);
        // The unclamped cutoff: k / fp is tan(pi fc / fs) while fc is below
        // the limit; above it the analog filter keeps fc and only the
        // prewarping point is limited.
        const float k = t * fc;
        p->warped = fp;
        p->warped_k = k;
        p->warped_r = fast_rcp(fp + k);
        p->cutoff_key = rate_kept && keepable(fc) ? key_of(fc) : 0;
    }
    const float fp = p->warped;
    const float k = p->warped_k;
    const float r = p->warped_r;
    const section c = plugin_form::section_of(p->value, fp, k, r);
    p->b0 = c.b0;
    p->b1 = c.b1;
    p->a1 = c.a1;
    return c;
}

// 0 * d. A finite d's sign picks the zero on a branch, which goes the same
// way block after block: the block's first sample then waits for the
// coefficients alone, not for d's two operations and the product after.
inline float zero_times(float d)
{
    const uint32_t u = __builtin_bit_cast(uint32_t, d);
    // Each zero is hidden in its own arm, so that the compiler keeps the
    // branch rather than make a selection that waits for d.
    float zero = 0.0f;
    if (__builtin_expect(u < 0x7F800000u, 1)) {
        float_ops::hideVolatile(zero);  // +0 up to the largest finite
        return zero;
    }
    if (u - 0x80000000u < 0x7F800000u) {
        zero = -0.0f;
        float_ops::hideVolatile(zero);  // -0 down to the most negative finite
        return zero;
    }
    return 0.0f * d;  // NaN for an infinity or a NaN
}

// The body of plugin_reset_state, for the coefficients c (those stored).
IIR1_UPDATE_INLINE float rest_state(plugin* p, section c)
{
    // Steady state for a constant input x0 = 0. The product is carried out
    // so that the zero's sign follows its factors (NaN for NaN factors).
    // Between -1 and 1 the first factor, x0 * fast_rcp(1 + a1), is +0:
    // 1 + a1 lies in [2^-24, 2] there, where fast_rcp is positive and finite.
    const float x0 = 0.0f;
    float s;
    if (__builtin_expect(c.a1 > -1.0f && c.a1 < 1.0f, 1)) {
        s = zero_times(c.b1 - (c.b0 * c.a1));
    } else if (c.a1 == -1.0f) {
        s = 0.0f;
    } else {
        s = (x0 * fast_rcp(1.0f + c.a1)) * (c.b1 - (c.b0 * c.a1));
    }
    p->state = s;
    p->params_changed = 0;
    return s;
}

}  // namespace

void plugin_reset(plugin* p) { rest_state(p, update_coefficients(p)); }

void plugin_reset_coefficients(plugin* p) { update_coefficients(p); }

void plugin_reset_state(plugin* p) { rest_state(p, {p->b0, p->b1, p->a1}); }

void plugin_process(plugin* p, const float* in, float* out, uint32_t n)
{
    section c;
    float s;
    if (p->params_changed) {
        c = update_coefficients(p);
        s = rest_state(p, c);
    } else {
        c = {p->b0, p->b1, p->a1};
        s = p->state;
    }
    const float b0 = c.b0;
    const float b1 = c.b1;
    const float a1 = c.a1;
    // A copy, so that no store to out can change what the stage reads.
    float v[plugin_param_count];
    for (int i = 0; i < plugin_param_count; ++i)
        v[i] = p->value[i];
    // Critical path per sample: the add into y, the product a1*y and the
    // subtraction into s; the two input products run beside it.
    for (uint32_t i = 0; i < n; ++i) {
        const float x = in[i];
        const float y = (b0 * x) + s;
        out[i] = plugin_form::output_of(v, x, y);
        s = (b1 * x) - (a1 * y);
    }
    // A NaN or infinity in the state (a bad input sample, an overflow)
    // would silence every later block; start the next block from rest.
    // The state is stored as it is and replaced only when the test, a
    // branch that goes the same way block after block, says so: the next
    // block's recursion then waits for the store alone, not for the test.
    p->state = s;
    if (__builtin_expect(not_finite(s), 0)) {
        asm("" ::: "memory");  // two stores, not one of a selected value
        p->state = 0.0f;
    }
}
