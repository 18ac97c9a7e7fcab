// SPDX-License-Identifier: MIT
// Sweep and noise with their own fades, from a fixed-seed generator.
#include "demo_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace renderer {

namespace {

// Raised-cosine fade-in and fade-out over the first and last samples.
void fade(float* x, size_t n, size_t fadeLength)
{
    // Limited to half the samples so that the two fades do not overlap: 10 samples get at most 5
    // at each end.
    fadeLength = std::min(fadeLength, n / 2);
    for (size_t i = 0; i < fadeLength; i++) {
        const float g = (float)(0.5 - 0.5 * std::cos(std::numbers::pi * (double)i / (double)fadeLength));
        x[i] *= g;
        x[n - 1 - i] *= g;
    }
}

}  // namespace

std::vector<float> demoSignal(double rate)
{
    const size_t sweep = (size_t)(6 * rate), gap = (size_t)(0.5 * rate), noise = (size_t)(2 * rate);
    const size_t fadeLength = (size_t)(0.01 * rate);
    std::vector<float> x(sweep + gap + noise + gap, 0.0f);

    const double f0 = 20, f1 = std::min(20000.0, 0.45 * rate), seconds = sweep / rate;
    const double growth = std::log(f1 / f0);
    for (size_t i = 0; i < sweep; i++) {
        const double t = i / rate;
        // The integral of a frequency that grows exponentially, f0 * exp(t * growth / seconds): f0
        // at the start, f1 at the end. Summing the phase this way keeps the sine continuous while
        // its frequency changes.
        const double phase =
            2 * std::numbers::pi * f0 * seconds / growth * (std::exp(t * growth / seconds) - 1);
        x[i] = (float)(0.5 * std::sin(phase));
    }
    fade(x.data(), sweep, fadeLength);

    uint32_t state = 0x2545F491u;  // xorshift32
    float* burst = x.data() + sweep + gap;
    for (size_t i = 0; i < noise; i++) {
        // The state must not start at 0, since these shifts and XORs would then give 0 for ever.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to between -1 and 1 before scaling: 2147483648 gives 0.
        burst[i] = (float)(0.25 * ((double)state / 2147483648.0 - 1.0));
    }
    fade(burst, noise, fadeLength);
    return x;
}

}  // namespace renderer
