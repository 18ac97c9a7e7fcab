// SPDX-License-Identifier: MIT
// The two float operations that need the processor's own instructions to
// stay the same at every optimisation level: a value hidden from the
// optimiser, and the minimum with a fixed choice on NaN and equality.
#pragma once

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace float_ops {

#if defined(__x86_64__)

// v itself, in an SSE register, unknown to the optimiser.
inline void hide(float& v) { asm("" : "+x"(v)); }
inline void hideVolatile(float& v) { asm volatile("" : "+x"(v)); }

// minss is exactly "a < b ? a : b" (b on NaN or equality), and stays a
// single instruction at every optimisation level.
inline float min(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }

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

#else
#error "float_ops.h knows x86-64 and AArch64 only"
#endif

}  // namespace float_ops
