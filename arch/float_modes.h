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

using Word = uint32_t;

inline Word read() { return _mm_getcsr(); }
inline void write(Word w) { _mm_setcsr(w); }

// Flush-to-zero (bit 15) for results, denormals-are-zero (bit 6) for inputs.
inline constexpr Word flushResults = 0x8000;
inline constexpr Word flushInputs = 0x40;
inline constexpr Word roundingMask = 0x6000;
inline constexpr Word roundDown = 0x2000;
inline constexpr Word roundUp = 0x4000;
inline constexpr Word roundTowardZero = 0x6000;

// The exception flags, the first six bits of the same register.
using FlagWord = uint32_t;
inline constexpr FlagWord inexactFlag = 0x20;
inline constexpr FlagWord allFlags = 0x3F;
inline FlagWord readFlags() { return _mm_getcsr() & allFlags; }
inline void clearFlags() { _mm_setcsr(_mm_getcsr() & ~allFlags); }

// After a block run with caller | modes: only the mode bits go back, so
// that the exception flags the block raised stay for the caller to see.
// Mostly the register still holds what the block started with (the
// caller's flags already had the block's), and the result is the caller's
// own word. That word is written on a predicted branch rather than made
// from the read: the read waits for the block's last operation, and the
// next call's work, which waits for this write, then need not.
inline void restore(Word caller, Word modes)
{
    const Word now = _mm_getcsr();
    if (__builtin_expect(now == (caller | modes), 1))
        _mm_setcsr(caller);
    else
        _mm_setcsr((now & ~modes) | (caller & modes));
}

#elif defined(__aarch64__)

using Word = uint64_t;

inline Word read()
{
    Word w;
    asm volatile("mrs %0, fpcr" : "=r"(w));
    return w;
}
// The memory clobber keeps loads and stores of samples on their side of
// the switch.
inline void write(Word w) { asm volatile("msr fpcr, %0" : : "r"(w) : "memory"); }

// FZ (bit 24) flushes subnormal inputs and results alike: one bit for both.
inline constexpr Word flushResults = Word{1} << 24;
inline constexpr Word flushInputs = Word{1} << 24;
// RMode, bits 22-23; up and down the other way round from MXCSR's.
inline constexpr Word roundingMask = Word{3} << 22;
inline constexpr Word roundUp = Word{1} << 22;
inline constexpr Word roundDown = Word{2} << 22;
inline constexpr Word roundTowardZero = Word{3} << 22;

// The exception flags, in FPSR.
using FlagWord = uint64_t;
inline constexpr FlagWord inexactFlag = 0x10;
inline constexpr FlagWord allFlags = 0x9F;
inline FlagWord readFlags()
{
    FlagWord f;
    asm volatile("mrs %0, fpsr" : "=r"(f));
    return f & allFlags;
}
inline void clearFlags()
{
    FlagWord f;
    asm volatile("mrs %0, fpsr" : "=r"(f));
    f &= ~allFlags;
    asm volatile("msr fpsr, %0" : : "r"(f) : "memory");
}

// After a block: FPCR holds no flags, so the caller's word comes back
// whole, rounding mode and every other bit.
inline void restore(Word caller, Word) { write(caller); }

#else
#error "float_modes.h knows the control registers of x86-64 and AArch64 only"
#endif

inline constexpr Word flushModes = flushResults | flushInputs;

// After host code that ran with the caller's modes already in place (the
// caller had every one of modes on, so nothing was switched for the
// block): the host may have switched some off, and then they come back
// on. Mostly it did not, and nothing is written.
inline void restoreAfterHostCode(Word modes)
{
    const Word now = read();
    if (__builtin_expect((now & modes) != modes, 0))
        write(now | modes);
}

}  // namespace float_modes
