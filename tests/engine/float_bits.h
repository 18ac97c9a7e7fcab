// SPDX-License-Identifier: MIT
// Bit-level views of floats for exact comparisons in the engine tests.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t bitsOf(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline float floatOf(uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Distance in units in the last place between two finite floats of one sign.
inline int64_t ulpDistance(float a, float b) { return (int64_t)bitsOf(a) - (int64_t)bitsOf(b); }
