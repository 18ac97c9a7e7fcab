// SPDX-License-Identifier: MIT
// The float operations that need the processor's own instructions to stay
// the same at every optimisation level: a value hidden from the optimiser,
// and the minimum with a fixed choice on NaN and equality; and the bit
// operations on floats that the fast approximations use.
#pragma once

#include <stdint.h>

namespace float_ops {

#if defined(__x86_64__)

// v itself, in an SSE register, unknown to the optimiser.
inline void hide(float& v) { asm("" : "+x"(v)); }
inline void hideVolatile(float& v) { asm volatile("" : "+x"(v)); }

// minss is exactly "a < b ? a : b" (b on NaN or equality), and stays a
// single instruction at every optimisation level. In asm, because GCC
// builds the intrinsics' _mm_set_ss by way of an integer register, two
// transfers on the coefficient update's chain.
inline float min(float a, float b)
{
    asm("minss %1, %0" : "+x"(a) : "x"(b));
    return a;
}

// The bit operations of the fast approximations, done where the value is,
// in an SSE register: moving it to an integer register and back costs
// several times the operation. The upper lanes are never read.
inline float andBits(float x, float mask)
{
    asm("andps %1, %0" : "+x"(x) : "x"(mask));
    return x;
}
// The float whose bits are k's minus x's (32-bit wrap-around).
inline float subtractBits(float k, float x)
{
    asm("psubd %1, %0" : "+x"(k) : "x"(x));
    return k;
}
// The bits of mask that x does not have, set in bits: (~x & mask) | bits.
inline float orNotBits(float x, float mask, float bits)
{
    asm("andnps %1, %0\n\torps %2, %0" : "+x"(x) : "x"(mask), "x"(bits));
    return x;
}
// The bits of mask that x does not have: ~x & mask.
inline float andNotBits(float x, float mask)
{
    asm("andnps %1, %0" : "+x"(x) : "x"(mask));
    return x;
}
inline float xorBits(float x, float y)
{
    asm("xorps %1, %0" : "+x"(x) : "x"(y));
    return x;
}

#elif defined(__aarch64__)

// "w" is AArch64's floating-point register class ("x" means another thing).
inline void hide(float& v) { asm("" : "+w"(v)); }
inline void hideVolatile(float& v) { asm volatile("" : "+w"(v)); }

// fcmp then fcsel on "less than": a when a < b, b on NaN or equality, the
// same choice as x86's minss. (fmin and fminnm choose otherwise.) With
// flushing on, minss gives a subnormal choice as zero, fcsel as it is; the
// engine never passes one (cutoffs and rates are normal numbers there).
inline float min(float a, float b)
{
    float r;
    asm("fcmp %s1, %s2\n\tfcsel %s0, %s1, %s2, mi" : "=w"(r) : "w"(a), "w"(b) : "cc");
    return r;
}

// The bit operations of the fast approximations; the compiler keeps
// these in the registers it chooses.
inline float andBits(float x, float mask)
{
    return __builtin_bit_cast(float, __builtin_bit_cast(uint32_t, x) & __builtin_bit_cast(uint32_t, mask));
}
inline float subtractBits(float k, float x)
{
    return __builtin_bit_cast(float, __builtin_bit_cast(uint32_t, k) - __builtin_bit_cast(uint32_t, x));
}
inline float orNotBits(float x, float mask, float bits)
{
    return __builtin_bit_cast(float,
                              (~__builtin_bit_cast(uint32_t, x) & __builtin_bit_cast(uint32_t, mask)) |
                                  __builtin_bit_cast(uint32_t, bits));
}
inline float andNotBits(float x, float mask)
{
    return __builtin_bit_cast(float, ~__builtin_bit_cast(uint32_t, x) & __builtin_bit_cast(uint32_t, mask));
}
inline float xorBits(float x, float y)
{
    return __builtin_bit_cast(float, __builtin_bit_cast(uint32_t, x) ^ __builtin_bit_cast(uint32_t, y));
}

#else
#error "float_ops.h knows x86-64 and AArch64 only"
#endif

}  // namespace float_ops
