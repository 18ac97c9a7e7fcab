// SPDX-License-Identifier: MIT
// Table-free single-precision approximations used for the coefficients.
// Every step is one rounded float operation in a fixed order, so results
// are the same bits on every compiler and platform. Selections are made
// with bit masks, so that the code has few branches and the results do not
// depend on the compiler. Defined here so that the coefficient update can
// interleave the steps of its sine and cosine.
#pragma once

#include <stdint.h>

#include "float_ops.h"

namespace fast_math_detail {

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

// All ones when v < 0 (as a signed 32-bit value), else zero.
inline uint32_t negative_mask(int32_t v) { return (uint32_t)(v >> 31); }

// v itself, hidden from the optimiser, so that an operation with it is
// carried out as written (x - 0 is x, except that it flushes a subnormal x).
inline float opaque(float v)
{
    float_ops::hide(v);
    return v;
}

}  // namespace fast_math_detail

// ~1/x, rel. error <= 1.22e-5 for 2^-126 <= |x| < 2^125
inline float fast_rcp(float x)
{
    using namespace fast_math_detail;
    float r = float_ops::subtractBits(from_bits(rcp_magic), x);  // wraps; carries the sign through
    r = (r + r) - ((x * r) * r);
    r = (r + r) - ((x * r) * r);
    return r;
}

// round toward zero, exact
inline float fast_trunc(float x)
{
    using namespace fast_math_detail;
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

// largest integer <= x, exact
inline float fast_floor(float x)
{
    using namespace fast_math_detail;
    const float t = fast_trunc(x);
    const float d = x - t;
    // Negative x with a fraction cut off: step down by one.
    const uint32_t both_negative = (bits(d) & bits(x)) >> 31;
    const float step = from_bits(one_bits & (0u - both_negative));
    return t - step;
}

namespace fast_math_detail {

constexpr uint32_t min_normal_bits = 0x00800000u;  // 2^-126

// The sine's steps from a turn's fraction f: y tells the half turn (its
// sign set for the first, where the sine is positive), p is the magnitude.
struct half_wave {
    float y, p;
};
inline half_wave sin2pi_steps(float f)
{
    const float y = (f + f) + (-1.0f);
    const float magnitude = from_bits(~sign_bit);
    float a = float_ops::andBits(y, magnitude);
    a = (a + a) + (-1.0f);
    a = float_ops::andBits(a, magnitude);
    const float z = (a * neg_quarter_wave) + quarter_wave;
    const float p = ((z * sin_c3) + sin_c2) * (z * z) + z;
    return {y, p};
}

}  // namespace fast_math_detail

// ~sin(2*pi*x), x in turns
inline float fast_sin2pi(float x)
{
    using namespace fast_math_detail;
    // A normal x below 1 is its own fraction, and every step then gives a
    // normal number or zero, so that multiplying by -1 and flipping the
    // sign bit give the same bits: the flip takes one cycle, the product
    // three. The coefficient update takes this way.
    if (__builtin_expect(bits(x) - min_normal_bits < one_bits - min_normal_bits, 1)) {
        const half_wave h = sin2pi_steps(x);
        return float_ops::xorBits(h.p, float_ops::andNotBits(h.y, from_bits(sign_bit)));
    }
    // The turn's fraction x - floor(x). From +0 up to 1 the floor is +0,
    // which the steps of fast_floor also give (x - 0 flushes a subnormal x
    // where the mode says so).
    const float f = bits(x) < one_bits ? x - opaque(0.0f) : x - fast_floor(x);
    const half_wave h = sin2pi_steps(f);
    // +1 for the first half turn (y negative), -1 for the second.
    const float s = float_ops::orNotBits(h.y, from_bits(sign_bit), from_bits(one_bits));
    return h.p * s;
}

// ~cos(2*pi*x), x in turns
inline float fast_cos2pi(float x) { return fast_sin2pi(x + fast_math_detail::cos_offset); }

// ~tan(x), x in radians. Inlined always: as a call, its sine and cosine
// cannot overlap the update's other work.
__attribute__((always_inline)) inline float fast_tan(float x)
{
    const float t = x * fast_math_detail::rad_to_turns;
    const float s = fast_sin2pi(t);
    const float c = fast_cos2pi(t);
    return fast_rcp(c) * s;
}

// a < b ? a : b (b when either is NaN)
inline float fast_min(float a, float b) { return float_ops::min(a, b); }
