// SPDX-License-Identifier: MIT
#include "fast_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "float_bits.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

struct Case {
    float in;
    float out;
};

// Same bits, or both NaN.
::testing::AssertionResult sameFloat(float expected, float actual)
{
    // Comparing bits tells -0.0 from 0.0, which == treats as equal. NaNs need the second test,
    // because their payloads may differ and == is false even for the same NaN.
    if (bitsOf(expected) == bitsOf(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex << bitsOf(expected)
                                         << "), got " << actual << " (0x" << bitsOf(actual) << ")";
}

TEST(FastRcp, PowersOfTwoOnlyMoveTheExponentAndSignCarriesThrough)
{
    // The approximation falls short of 1 by about 1.2e-5. The next checks scale this result
    // instead of expecting exact reciprocals: multiplying by 2 or 0.5 is exact, so the bits must
    // agree.
    const float one = fast_rcp(1.0f);
    EXPECT_LT(one, 1.0f);
    EXPECT_NEAR(1.0 - one, 1.2e-5, 0.1e-5);
    EXPECT_TRUE(sameFloat(one * 0.5f, fast_rcp(2.0f)));
    EXPECT_TRUE(sameFloat(one * 2.0f, fast_rcp(0.5f)));
    EXPECT_TRUE(sameFloat(-fast_rcp(4.0f), fast_rcp(-4.0f)));
    EXPECT_TRUE(sameFloat(inf, fast_rcp(0.0f)));
}

TEST(FastRcp, RelativeErrorBoundOverEveryMantissa)
{
    double worst = 0;
    // The exponent bits of 1.0 with each of the 2^23 mantissas give all floats in [1, 2), for
    // example 1.5 for m = 0x400000. The product of two floats fits a double exactly, so the error
    // measured is that of fast_rcp alone.
    for (uint32_t m = 0; m < (1u << 23); ++m) {
        const float x = floatOf(0x3F800000u | m);
        const double err = std::fabs((double)x * (double)fast_rcp(x) - 1.0);
        if (err > worst)
            worst = err;
    }
    EXPECT_LE(worst, 1.22e-5);
    // The bound holds across the whole normal range, not only in [1, 2).
    for (float x : {0x1p-126f, 0x1.fffffep-100f, 3.0f, 1000.0f, 0x1.fffffep124f, -7.5f}) {
        EXPECT_LE(std::fabs((double)x * (double)fast_rcp(x) - 1.0), 1.22e-5) << x;
    }
}

TEST(FastTrunc, Cases)
{
    // The sign survives when the result is zero, so -0.3 gives -0.0. 8388607.5 is the largest
    // float with a fraction; from 2^23 on, as with 1e10, floats are whole and must come back
    // unchanged. 0x1p-149 is the smallest subnormal.
    const Case cases[] = {
        {2.7f, 2.0f},   {-2.7f, -2.0f},    {-0.3f, -0.0f}, {0.3f, 0.0f},   {8388607.5f, 8388607.0f},
        {1e10f, 1e10f}, {1.0f, 1.0f},      {-1.0f, -1.0f}, {-0.0f, -0.0f}, {inf, inf},
        {-inf, -inf},   {0x1p-149f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameFloat(c.out, fast_trunc(c.in))) << c.in;
    EXPECT_TRUE(std::isnan(fast_trunc(nan)));
}

// Both functions are exact: compare with the library over a spread of bit patterns.
TEST(FastTruncFloor, EqualLibraryOverSampledBitPatterns)
{
    // The counter needs 64 bits: a 32-bit one would wrap around and never pass the limit. The step
    // of 251 leaves about 17 million patterns, spread over all exponents and both signs.
    for (uint64_t u = 0; u <= 0xFFFFFFFFull; u += 251) {
        const float x = floatOf((uint32_t)u);
        if (std::isnan(x)) {
            // For a NaN, fast_trunc must return its input bit for bit; the library comparison is
            // skipped.
            EXPECT_EQ(bitsOf(x), bitsOf(fast_trunc(x)));
            continue;
        }
        // ASSERT stops at the first mismatch, where EXPECT could print millions.
        ASSERT_EQ(bitsOf(std::trunc(x)), bitsOf(fast_trunc(x))) << std::hexfloat << x;
        ASSERT_EQ(bitsOf(std::floor(x)), bitsOf(fast_floor(x))) << std::hexfloat << x;
    }
}

TEST(FastFloor, Cases)
{
    // Negative fractions step down to the next whole number, even at the edge: -8388607.5 gives
    // -8388608. Whole values and both zeros stay as they are.
    const Case cases[] = {
        {-0.5f, -1.0f},
        {-2.7f, -3.0f},
        {-3.0f, -3.0f},
        {2.5f, 2.0f},
        {-0.0f, -0.0f},
        {0.0f, 0.0f},
        {-8388607.5f, -8388608.0f},
        {-inf, -inf},
        {inf, inf},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameFloat(c.out, fast_floor(c.in))) << c.in;
}

TEST(FastSin2pi, QuarterTurnsAreExact)
{
    // Only the fraction above the floor counts: -3.75 lies 0.25 above -4 and gives 1. The signs of
    // the zeros are part of the result: a half turn gives -0.0, a full turn 0.0.
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.25f, 1.0f},
        {0.5f, -0.0f},
        {0.75f, -1.0f},
        {-0.25f, -1.0f},
        {1.0f, 0.0f},
        {-1e-10f, -0.0f},
        {2.25f, 1.0f},
        {-3.75f, 1.0f},
        // Large turns: the fraction comes from the exact floor, not from an
        // integer conversion that would overflow.
        {4194303.75f, -1.0f},
        {-4194303.75f, 1.0f},
        {8388607.5f, -0.0f},
        {1e10f, 0.0f},
        {-1e10f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameFloat(c.out, fast_sin2pi(c.in))) << c.in;
}

TEST(FastSin2pi, EighthsMirrorEachOther)
{
    const float s1 = fast_sin2pi(0.125f);
    EXPECT_TRUE(sameFloat(s1, fast_sin2pi(0.375f)));
    EXPECT_TRUE(sameFloat(-s1, fast_sin2pi(0.625f)));
    EXPECT_TRUE(sameFloat(-s1, fast_sin2pi(0.875f)));
    // The sine of an eighth turn is about 0.7071, and the approximation must lie 0.010 to 0.012
    // below it.
    EXPECT_NEAR(std::sqrt(0.5) - s1, 1.1e-2, 0.1e-2);
}

TEST(FastSin2pi, AbsoluteErrorBound)
{
    constexpr double pi = 3.14159265358979323846;  // M_PI is POSIX, not in every C library
    double worst = 0;
    // Covers four turns each way. Computing x from an integer keeps rounding errors from adding up
    // over the 80001 steps.
    for (int i = -40000; i <= 40000; ++i) {
        const float x = (float)i * 1e-4f;
        worst = std::fmax(worst, std::fabs(std::sin(2.0 * pi * (double)x) - (double)fast_sin2pi(x)));
        worst = std::fmax(worst, std::fabs(std::cos(2.0 * pi * (double)x) - (double)fast_cos2pi(x)));
    }
    EXPECT_LT(worst, 1.12e-2);
    EXPECT_GT(worst, 1.0e-2);  // the cubic's error, not something better by accident
}

TEST(FastCos2pi, Cases)
{
    // The zeros carry the signs of the sine a quarter turn later: -0.0 at 0.25, like the sine at
    // 0.5, and 0.0 at 0.75, like the sine at 1.
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, -0.0f}, {0.5f, -1.0f}, {0.75f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_TRUE(sameFloat(c.out, fast_cos2pi(c.in))) << c.in;
    EXPECT_TRUE(sameFloat(fast_sin2pi(0.125f), fast_cos2pi(0.125f)));
}

TEST(FastTan, Cases)
{
    // The argument is a quarter of pi, where the tangent is 1; the result must fall short by 1e-6
    // to 3e-6.
    const float t = fast_tan(0.78539816f);
    EXPECT_LT(t, 1.0f);
    EXPECT_NEAR(1.0 - t, 2e-6, 1e-6);
    EXPECT_TRUE(sameFloat(0.0f, fast_tan(0.0f)));
    const float p = fast_tan(0.1f), m = fast_tan(-0.1f);
    EXPECT_NE(bitsOf(p), bitsOf(-m));  // not exactly odd
    EXPECT_NEAR(p, -m, 1e-5 * p);
}

TEST(FastMin, ReturnsSecondOnNaNAndOnEquality)
{
    struct MinCase {
        float a, b, out;
    };
    // The results are those of a < b ? a : b. The comparison is false for equal zeros and for a
    // NaN on either side, so the second argument comes back, and a NaN there is passed on.
    const MinCase cases[] = {
        {1.0f, 2.0f, 1.0f},   {2.0f, 1.0f, 1.0f}, {-0.0f, 0.0f, 0.0f},
        {0.0f, -0.0f, -0.0f}, {nan, 2.0f, 2.0f},  {-inf, 3.0f, -inf},
    };
    for (const MinCase& c : cases)
        EXPECT_TRUE(sameFloat(c.out, fast_min(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_TRUE(std::isnan(fast_min(2.0f, nan)));
}

}  // namespace
