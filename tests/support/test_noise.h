// SPDX-License-Identifier: MIT
// The tests' input signal: deterministic noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsignal {

// Deterministic noise in [-1, 1).
inline std::vector<float> noise(size_t n, uint32_t seed = 1)
{
    std::vector<float> x(n);
    for (auto& s : x) {
        seed = seed * 1664525u + 1013904223u;
        s = (float)((seed >> 8) * (1.0 / 8388608.0) - 1.0);
    }
    return x;
}

}  // namespace testsignal
