// SPDX-License-Identifier: MIT
// The cutoff's mapping, pinned: the controller's plain value of each of
// cutoffSweepSteps + 1 evenly spaced normalized values, and the normalized
// value it maps back to, must equal tests/params/cutoff_sweep.txt on every
// system and processor. The mapping calls the system's exp and log, whose
// doubles differ between C libraries in the last bits (msvcrt and glibc in
// about one result in seven); rounded to float, as the engine takes them,
// they agree, and a library that rounds otherwise fails here instead of
// changing a project's sound unnoticed.
#pragma once

#include <stdint.h>
#include <string.h>

inline constexpr int cutoffSweepSteps = 10000;
inline double cutoffSweepNormalized(int step) { return (double)step / cutoffSweepSteps; }

// One line, "SSSSS PPPPPPPP BBBBBBBB\n": the step in decimal, the plain and
// the mapped-back normalized value as float bits in hex. With no printf, so
// that a program with no C runtime can write it as the test suites do.
inline constexpr size_t cutoffSweepLineSize = 24;

inline void cutoffSweepHex(char* out, double value)
{
    const float f = (float)value;
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    for (int i = 7; i >= 0; i--, bits >>= 4)
        out[i] = "0123456789ABCDEF"[bits & 0xF];
}

// line: cutoffSweepLineSize + 1 chars, written with its terminator.
inline void cutoffSweepLine(char* line, int step, double plain, double back)
{
    for (int i = 4, s = step; i >= 0; i--, s /= 10)
        line[i] = (char)('0' + s % 10);
    line[5] = ' ';
    cutoffSweepHex(line + 6, plain);
    line[14] = ' ';
    cutoffSweepHex(line + 15, back);
    line[23] = '\n';
    line[24] = '\0';
}
