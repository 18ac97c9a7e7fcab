// SPDX-License-Identifier: MIT
// The gain's own arithmetic: the factor of a gain in dB against the
// double-precision power, 0 dB passing every input's bits, and the engine
// taking up a change at its next block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "plugin.h"

namespace {

// Lets the test compare floats by pattern, since == takes -0.0f for 0.0f and never matches a NaN
// with itself.
uint32_t bitsOf(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

TEST(GainFactor, IsTenToTheDbOverTwentyOverTheRange)
{
    const ParameterListRow& row = parameterList[parameterGain];
    double worst = 0.0;
    // With the row's -60..12 range each step is 0.01 dB, and step 6000 lands on 0 dB.
    for (int step = 0; step <= 7200; ++step) {
        const float db = (float)(row.minimum + (row.maximum - row.minimum) * step / 7200.0);
        // Taken from db after its rounding to float, so the grid's own rounding does not count as
        // error.
        const double exact = std::pow(10.0, (double)db / 20.0);
        worst = std::fmax(worst, std::fabs(plugin_factor_of_db(db) - exact) / exact);
    }
    EXPECT_LT(worst, 4e-7);
    EXPECT_EQ(plugin_factor_of_db(0.0f), 1.0f);
    EXPECT_NEAR(plugin_factor_of_db(-6.0206f), 0.5f, 1e-6);
    EXPECT_NEAR(plugin_factor_of_db(12.0f), 3.9810717f, 4e-6);
    EXPECT_NEAR(plugin_factor_of_db(-60.0f), 0.001f, 1e-9);
}

TEST(GainFactor, RisesWithTheGain)
{
    float last = 0.0f;
    // Crosses the points, about 6.02 dB apart, where the whole part n goes up by one and the
    // series starts again from 1; a mismatch at such a seam would show as a drop.
    for (float db = -60.0f; db <= 12.0f; db += 0.01f) {
        const float f = plugin_factor_of_db(db);
        EXPECT_GE(f, last) << db;
        last = f;
    }
}

TEST(GainEngine, DefaultPassesEveryInputsBits)
{
    plugin p{};
    plugin_init(&p);
    plugin_set_sample_rate(&p, 48000.0f);
    plugin_reset(&p);
    // At 0 dB both the series and the scale are exactly 1, so each product is the input itself.
    const float in[] = {0.0f,
                        -0.0f,
                        1.0f,
                        -0.5f,
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::quiet_NaN()};
    float out[9];
    plugin_process(&p, in, out, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bitsOf(out[i]), bitsOf(in[i])) << i;
}

TEST(GainEngine, AChangeActsFromTheNextBlockInPlace)
{
    plugin p{};
    plugin_init(&p);
    // Clears the flag that plugin_init raised, so only the change below can make plugin_process
    // compute the factor again.
    plugin_reset(&p);
    plugin_set_parameter(&p, parameterGain, -6.0206f);
    // parameterCount is 1 here, the first index past the value array.
    plugin_set_parameter(&p, parameterCount, 12.0f);  // no such parameter: ignored
    float x[3] = {1.0f, -2.0f, 4.0f};
    plugin_process(&p, x, x, 3);
    const float g = plugin_factor_of_db(-6.0206f);
    EXPECT_EQ(x[0], 1.0f * g);
    EXPECT_EQ(x[1], -2.0f * g);
    EXPECT_EQ(x[2], 4.0f * g);
}

}  // namespace
