// SPDX-License-Identifier: MIT
// Frozen reference: the approximations and the coefficient update as they
// were before the update kept what depends on the rate and the cutoff and
// before the turn functions took their short way for [0, 1) (commit
// e4a6d5a). Copied unchanged but for the namespace; never edit these
// formulas to follow the engine: the engine is compared with them bit for
// bit (same_floats_test.cpp).
#pragma once

#include <stdint.h>

#include "float_ops.h"
#include "plugin.h"

namespace reference {

namespace detail {

constexpr uint32_t bits(float x) { return __builtin_bit_cast(uint32_t, x); }
constexpr float from_bits(uint32_t u) { return __builtin_bit_cast(float, u); }

constexpr uint32_t sign_bit = 0x80000000u;
constexpr uint32_t one_bits = 0x3F800000u;                  // 1.0f
constexpr uint32_t rcp_magic = 0x7EF0E840u;                 // first estimate of 1/x
constexpr float quarter_wave = from_bits(0x3FC90FDBu);      // pi/2
constexpr float neg_quarter_wave = from_bits(0xBFC90FDBu);  // -pi/2
constexpr float sin_c2 = from_bits(0xBD6B0CE4u);            // (3 - pi) / (pi/2)^2
constexpr float sin_c3 = from_bits(0xBDE2CB8Fu);            // (pi/2 - 2) / (pi/2)^3
constexpr float rad_to_turns = from_bits(0x3E22F983u);      // 1 / (2 pi)
constexpr float cos_offset = from_bits(0x3E800000u);        // 1/4

constexpr float prewarp_limit = __builtin_bit_cast(float, 0x3EFF7CEEu);  // 0.499
constexpr float pi = __builtin_bit_cast(float, 0x40490FDBu);

// All ones when v < 0 (as a signed 32-bit value), else zero.
inline uint32_t negative_mask(int32_t v) { return (uint32_t)(v >> 31); }

}  // namespace detail

inline float fast_rcp(float x)
{
    using namespace detail;
    float r = from_bits(rcp_magic - bits(x));  // wraps; carries the sign through
    r = (r + r) - ((x * r) * r);
    r = (r + r) - ((x * r) * r);
    return r;
}

inline float fast_trunc(float x)
{
    using namespace detail;
    const uint32_t u = bits(x);
    const int32_t e = (int32_t)((u >> 23) & 0xFFu);
    // Number of fraction bits to clear: 150 - e limited to 0..23.
    int32_t n = 150 - e;
    n &= ~negative_mask(n);  // max(n, 0)
    const int32_t over = n - 23;
    n = 23 + (over & negative_mask(over));  // min(n, 23)
    // Below 1 only the sign survives.
    const uint32_t below_one = negative_mask(e - 127);
    uint32_t mask = 0xFFFFFFFFu ^ (below_one & ~sign_bit);
    mask &= 0xFFFFFFFFu << n;
    return from_bits(u & mask);
}

inline float fast_floor(float x)
{
    using namespace detail;
    const float t = fast_trunc(x);
    const float d = x - t;
    // Negative x with a fraction cut off: step down by one.
    const uint32_t both_negative = (bits(d) & bits(x)) >> 31;
    const float step = from_bits(one_bits & (0u - both_negative));
    return t - step;
}

inline float fast_sin2pi(float x)
{
    using namespace detail;
    const float f = x - fast_floor(x);
    const float y = (f + f) + (-1.0f);
    // +1 for the first half turn (y negative), -1 for the second.
    const float s = from_bits(one_bits | (~bits(y) & sign_bit));
    float a = from_bits(bits(y) & ~sign_bit);
    a = (a + a) + (-1.0f);
    a = from_bits(bits(a) & ~sign_bit);
    const float z = (a * neg_quarter_wave) + quarter_wave;
    const float p = ((z * sin_c3) + sin_c2) * (z * z) + z;
    return p * s;
}

inline float fast_cos2pi(float x) { return fast_sin2pi(x + detail::cos_offset); }

inline float fast_tan(float x)
{
    const float t = x * detail::rad_to_turns;
    const float s = fast_sin2pi(t);
    const float c = fast_cos2pi(t);
    return fast_rcp(c) * s;
}

inline float fast_min(float a, float b) { return float_ops::min(a, b); }

// What the coefficient update writes, from the rate and the three values.
struct coefficients {
    float b0, b1, a1, state;
};

inline coefficients plugin_reset(float fs, float fc, float a, float b)
{
    using namespace detail;
    coefficients out;
    // Keep the tangent's argument short of its pole at a quarter turn.
    const float fp = fast_min(fc, prewarp_limit * fs);
    const float w = (pi * fp) * fast_rcp(fs);
    const float t = fast_tan(w);
    // The unclamped cutoff: k / fp is tan(pi fc / fs) while fc is below the
    // limit; above it the analog filter keeps fc and only the prewarping
    // point is limited.
    const float k = t * fc;
    const float r = fast_rcp(fp + k);
    const float g = (a + b) * k;
    const float afp = a * fp;
    out.b0 = (afp + g) * r;
    out.b1 = (g - afp) * r;
    out.a1 = (k - fp) * r;

    // Steady state for a constant input x0 = 0. The product is carried out
    // so that the zero's sign follows its factors (NaN for NaN factors).
    const float x0 = 0.0f;
    if (out.a1 == -1.0f) {
        out.state = 0.0f;
    } else {
        out.state = (x0 * fast_rcp(1.0f + out.a1)) * (out.b1 - (out.b0 * out.a1));
    }
    return out;
}

}  // namespace reference
