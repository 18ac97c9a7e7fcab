// SPDX-License-Identifier: MIT
// Where the floating-point hardware the suites run on differs between
// x86-64 (SSE) and AArch64, named once; every other expectation is the
// same on both. The control register itself is arch/float_modes.h.
#pragma once

#include <stdint.h>

#include "float_modes.h"

namespace hardware {

#if defined(__x86_64__)
// Two flush modes, each on its own: flush-to-zero for results,
// denormals-are-zero for inputs.
inline constexpr float_modes::Word flushModeSets[] = {0, float_modes::flushResults, float_modes::flushInputs,
                                                      float_modes::flushModes};
// The NaN an invalid operation gives: the sign bit set.
inline constexpr uint32_t defaultNaN = 0xFFC00000u;
// With flushing on, a result is tiny (and flushed) when its rounded value
// is below the smallest normal number.
inline constexpr bool tinyBeforeRounding = false;
// Control bits that no float32 arithmetic here depends on, for checks
// that a block leaves them alone: the six exception masks.
inline constexpr float_modes::Word otherControlBits = 0x1F80;
// After a block that switched the flush modes on, only those bits go back
// (the register also holds the flags the block raised).
inline constexpr bool restoresWholeControlWord = false;
// The exception flags share the register with the modes.
inline constexpr float_modes::Word withoutFlags(float_modes::Word w) { return w & ~float_modes::allFlags; }
inline constexpr float_modes::Word allFlagsInControlWord = float_modes::allFlags;
#elif defined(__aarch64__)
// One bit, FZ, flushes inputs and results alike: there is no separate
// denormals-are-zero mode.
inline constexpr float_modes::Word flushModeSets[] = {0, float_modes::flushModes};
inline constexpr uint32_t defaultNaN = 0x7FC00000u;
// Flushing decides on the value before rounding: a result that rounds up
// to the smallest normal number is flushed all the same.
inline constexpr bool tinyBeforeRounding = true;
// Control bits that no float32 arithmetic here depends on, for checks
// that a block leaves them alone: AHP (bit 26, the half-precision format).
inline constexpr float_modes::Word otherControlBits = float_modes::Word{1} << 26;
// After a block that switched the flush mode on, the caller's whole FPCR
// goes back (it holds no flags).
inline constexpr bool restoresWholeControlWord = true;
// The exception flags live in a register of their own (FPSR).
inline constexpr float_modes::Word withoutFlags(float_modes::Word w) { return w; }
inline constexpr float_modes::Word allFlagsInControlWord = 0;
#else
#error "float_hardware.h knows x86-64 and AArch64 only"
#endif

}  // namespace hardware
