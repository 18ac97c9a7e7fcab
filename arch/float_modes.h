// SPDX-License-Identifier: MIT
// The floating-point control register of the processor the code runs on,
// behind one interface: x86-64's MXCSR (SSE), AArch64's FPCR. Both hold
// the flush mode and the rounding mode; x86-64 also keeps the exception
// flags there, AArch64 in a register of their own (FPSR).
#pragma once

#include <stdint.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace float_modes {

#if defined(__x86_64__)

using word = uint32_t;

inline word read() { return _mm_getcsr(); }
inline void write(word w) { _mm_setcsr(w); }

// Flush-to-zero (bit 15) for results, denormals-are-zero (bit 6) for inputs.
inline constexpr word flushResults = 0x8000;
inline constexpr word flushInputs = 0x40;
inline constexpr word roundingMask = 0x6000;
inline constexpr word roundDown = 0x2000;
inline constexpr word roundUp = 0x4000;
inline constexpr word roundTowardZero = 0x6000;

// The exception flags, the first six bits of the same register.
using flagWord = uint32_t;
inline constexpr flagWord inexactFlag = 0x20;
inline constexpr flagWord allFlags = 0x3F;
inline flagWord readFlags() { return _mm_getcsr() & allFlags; }
inline void clearFlags() { _mm_setcsr(_mm_getcsr() & ~allFlags); }

// After a block: only the mode bits go back, so that the exception flags
// the block raised stay for the caller to see.
inline void restore(word caller, word modes) { _mm_setcsr((_mm_getcsr() & ~modes) | (caller & modes)); }

#elif defined(__aarch64__)

using word = uint64_t;

inline word read()
{
    word w;
    asm volatile("mrs %0, fpcr" : "=r"(w));
    return w;
}
// The memory clobber keeps loads and stores of samples on their side of
// the switch.
inline void write(word w) { asm volatile("msr fpcr, %0" : : "r"(w) : "memory"); }

// FZ (bit 24) flushes subnormal inputs and results alike: one bit for both.
inline constexpr word flushResults = word{1} << 24;
inline constexpr word flushInputs = word{1} << 24;
// RMode, bits 22-23; up and down the other way round from MXCSR's.
inline constexpr word roundingMask = word{3} << 22;
inline constexpr word roundUp = word{1} << 22;
inline constexpr word roundDown = word{2} << 22;
inline constexpr word roundTowardZero = word{3} << 22;

// The exception flags, in FPSR.
using flagWord = uint64_t;
inline constexpr flagWord inexactFlag = 0x10;
inline constexpr flagWord allFlags = 0x9F;
inline flagWord readFlags()
{
    flagWord f;
    asm volatile("mrs %0, fpsr" : "=r"(f));
    return f & allFlags;
}
inline void clearFlags()
{
    flagWord f;
    asm volatile("mrs %0, fpsr" : "=r"(f));
    f &= ~allFlags;
    asm volatile("msr fpsr, %0" : : "r"(f) : "memory");
}

// After a block: FPCR holds no flags, so the caller's word comes back
// whole, rounding mode and every other bit.
inline void restore(word caller, word) { write(caller); }

#else
#error "float_modes.h knows the control registers of x86-64 and AArch64 only"
#endif

inline constexpr word flushModes = flushResults | flushInputs;

}  // namespace float_modes
