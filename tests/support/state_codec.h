// SPDX-License-Identifier: MIT
// The processor's state as every test writes and reads it: one
// little-endian 32-bit float per parameter, the plain values in the order
// of the parameter list, nothing else. Only C headers, so that the session
// program built for an older system uses it too.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "parameter_list.h"

namespace statecodec {

// 4 bytes per parameter.
inline constexpr size_t valueSize = 4;
inline constexpr size_t size = valueSize * parameterCount;

// The layouts: each row of the list says in which it arrived, and a state
// of a layout holds the leading rows that arrived in it or before.
inline constexpr int newestVersion = parameterStateVersion(parameterList);
inline constexpr size_t sizeOf(int version)
{
    return valueSize * parameterCountInState(parameterList, version);
}
inline constexpr size_t firstSize = sizeOf(1);
static_assert(sizeOf(newestVersion) == size);
inline constexpr bool isLayoutSize(size_t n)
{
    for (int v = 1; v <= newestVersion; ++v) {
        if (n == sizeOf(v))
            return true;
    }
    return false;
}

inline void encode(const float (&values)[parameterCount], uint8_t* bytes)
{
    for (int i = 0; i < parameterCount; ++i) {
        uint32_t bits;
        memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = (uint8_t)(bits >> (8 * b));
    }
}

// Reads size bytes.
inline void decode(const uint8_t* bytes, float (&values)[parameterCount])
{
    for (int i = 0; i < parameterCount; ++i) {
        const uint8_t* p = bytes + 4 * i;
        const uint32_t bits =
            (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        memcpy(&values[i], &bits, 4);
    }
}

// The list's defaults, as the engine holds them.
inline void defaults(float (&values)[parameterCount])
{
    for (int i = 0; i < parameterCount; ++i)
        values[i] = (float)parameterList[i].defaultPlain;
}

}  // namespace statecodec
