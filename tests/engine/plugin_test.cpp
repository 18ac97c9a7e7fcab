// SPDX-License-Identifier: MIT
#include "plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "float_bits.h"
#include "float_modes.h"
#include "per_parameter.h"

namespace {

// Tests the filter's setup, setters, coefficient update and block processing. Most tests get a
// ready record from make, which runs the setters and then the update, and either inspect its
// coefficients or push samples through it with run. Results are compared as bits where the
// arithmetic must match exactly, so +0 and -0 count as different, and within a tolerance where
// only the filter's response matters. Records carry their state from one call to the next, so the
// order of calls on one record matters.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct Pair {
    float input, lowpass;
};
// The gain at 0 Hz is input + lowpass and the gain at half the rate is input. So {1, 0} passes the
// signal, {0, 1} is a low-pass, {1, -1} a high-pass, and {0.25, -0.5} gives -0.25 at the bottom
// and 0.25 at the top.
constexpr Pair pairs[] = {{1, 0}, {0, 1}, {1, -1}, {-1, 1}, {0.25f, -0.5f}, {0, 0}, {-1, -1}};

plugin make(float rate, float cutoff, float input, float lowpass)
{
    plugin p;
    // plugin_init writes only the parameter values and the flag. Clearing the record first gives
    // the remaining bytes a known value, which the memcmp comparisons of whole records rely on.
    std::memset(&p, 0, sizeof p);
    plugin_init(&p);
    plugin_set_sample_rate(&p, rate);
    plugin_set_parameter(&p, parameterCutoff, cutoff);
    plugin_set_parameter(&p, parameterInputCoeff, input);
    plugin_set_parameter(&p, parameterLowpassCoeff, lowpass);
    // Computes the coefficients now and lowers params_changed, so tests can read b0, b1 and a1
    // without processing a block first.
    plugin_reset(&p);
    return p;
}

// Repeatable xorshift noise in [-1, 1]. The seed must not be 0, since the shifts and xors would
// then yield only zeros.
std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The signed reading centres the noise on 0: a seed of 0xC0000000 is -2^30 as an int32_t
        // and gives -0.5.
        x = (float)(int32_t)seed * 0x1p-31f;
    }
    return v;
}

// Takes the record by reference, so a second call continues from the state the first one left.
std::vector<float> run(plugin& p, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    plugin_process(&p, in.data(), out.data(), (uint32_t)in.size());
    return out;
}

::testing::AssertionResult sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf(a[i]) != bitsOf(b[i]))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Rates from 8 kHz to 384 kHz and cutoffs from 20 Hz to 20 kHz, both log-spaced.
template <class F>
void sweep(F f)
{
    // At the low rates the sweep goes well past half the rate, for example a 20 kHz cutoff at 8
    // kHz, so the limited prewarping is covered too.
    for (int r = 0; r <= 60; ++r) {
        const float rate = (float)(8000.0 * std::pow(48.0, r / 60.0));
        for (int c = 0; c <= 120; ++c)
            f(rate, (float)(20.0 * std::pow(1000.0, c / 120.0)));
    }
}

TEST(PluginInit, SetsDefaultsAndTouchesNothingElse)
{
    plugin p;
    // A non-zero fill makes a stray write show up, even one that stores 0.
    std::memset(&p, 0xA5, sizeof p);
    plugin ref = p;
    plugin_init(&p);
    // Cutoff, input coefficient, lowpass coefficient (a +0).
    const PerParameter<float> defaults = perParameter<float>({1000.0f, 1.0f, 0.0f});
    for (int i = 0; i < parameterCount; ++i) {
        EXPECT_EQ(bitsOf(defaults[i]), bitsOf(p.value[i])) << parameterList[i].title;
        // Copies the fields already checked into ref, so the final memcmp can differ only in bytes
        // that plugin_init had no business writing.
        ref.value[i] = p.value[i];
    }
    EXPECT_EQ(1, p.params_changed);
    ref.params_changed = p.params_changed;
    EXPECT_EQ(0, std::memcmp(&ref, &p, sizeof p));
}

TEST(PluginSetters, EachChangesOnlyItsFieldAndTheFlag)
{
    for (uint64_t number = 0; number < parameterCount; ++number) {
        plugin p = make(48000, 1000, 1, 0);
        plugin ref = p;
        plugin_set_parameter(&p, number, 0.375f);
        ref.value[number] = 0.375f;
        ref.params_changed = 1;
        EXPECT_EQ(0, std::memcmp(&ref, &p, sizeof p)) << number;
    }
    // Numbers past the end must be ignored at full 64-bit width: 0x100000000 cut to 32 bits would
    // be 0 and would overwrite the first parameter.
    const uint64_t past = parameterCount;
    for (uint64_t number :
         {past, past + 1, (uint64_t)0xFFFFFFFFull, (uint64_t)0x100000000ull, (uint64_t)~0ull}) {
        plugin p = make(48000, 1000, 1, 0);
        plugin ref = p;
        plugin_set_parameter(&p, number, 0.375f);
        EXPECT_EQ(0, std::memcmp(&ref, &p, sizeof p)) << number;
    }
    plugin p = make(48000, 1000, 1, 0);
    plugin ref = p;
    // Unlike a parameter change, a new rate leaves params_changed at 0, so it does not by itself
    // request an update.
    plugin_set_sample_rate(&p, 44100);
    ref.sample_rate = 44100;
    EXPECT_EQ(0, std::memcmp(&ref, &p, sizeof p));
}

TEST(PluginReset, CoefficientRelationsHoldExactly)
{
    // A failed ASSERT returns from the lambda only; the sweep goes on with the next rate and
    // cutoff.
    sweep([](float rate, float cutoff) {
        const plugin pass = make(rate, cutoff, 1, 0);
        const plugin low = make(rate, cutoff, 0, 1);
        const plugin high = make(rate, cutoff, 1, -1);
        // These follow from the formulas, as reference::plugin_reset spells them out. With (1, 0),
        // b1 and a1 are both (k - fp) * r; with (0, 1) the fp term vanishes from b0 and b1; with
        // (1, -1) the k term does, leaving fp * r and its negative.
        ASSERT_EQ(bitsOf(pass.a1), bitsOf(pass.b1)) << rate << " " << cutoff;
        ASSERT_EQ(bitsOf(low.b0), bitsOf(low.b1)) << rate << " " << cutoff;
        ASSERT_EQ(bitsOf(-high.b0), bitsOf(high.b1)) << rate << " " << cutoff;
        for (const Pair& q : pairs)
            ASSERT_EQ(bitsOf(pass.a1), bitsOf(make(rate, cutoff, q.input, q.lowpass).a1))
                << rate << " " << cutoff;
    });
}

TEST(PluginReset, PoleInsideTheUnitCircleAndGainsMatchTheCoefficients)
{
    sweep([](float rate, float cutoff) {
        for (const Pair& q : pairs) {
            const plugin p = make(rate, cutoff, q.input, q.lowpass);
            ASSERT_GT(p.a1, -1.0f) << rate << " " << cutoff;
            ASSERT_LT(p.a1, 1.0f) << rate << " " << cutoff;
            // The transfer function at z = 1 and z = -1, worked out in double so that the check
            // adds next to no rounding of its own.
            const double dc = ((double)p.b0 + p.b1) / (1.0 + p.a1);
            const double nyquist = ((double)p.b0 - p.b1) / (1.0 - p.a1);
            // Rounding is amplified where the pole nears the unit circle.
            const double tolerance = 5e-5 / (1.0 - std::fabs((double)p.a1));
            // At a1 = -0.99 the tolerance is 5e-5 / 0.01 = 0.005.
            ASSERT_NEAR(q.input + q.lowpass, dc, tolerance) << rate << " " << cutoff;
            ASSERT_NEAR(q.input, nyquist, tolerance) << rate << " " << cutoff;
        }
    });
}

TEST(PluginReset, KnownValues)
{
    const plugin pass = make(48000, 1000, 1, 0);
    EXPECT_NEAR(-0.88, pass.a1, 0.005);
    // b0 carries the reciprocal's error: about fifty units in the last place below 1.
    EXPECT_LT(pass.b0, 1.0f);
    // In exact arithmetic b0 would be 1 here. Newton steps for a reciprocal approach it from
    // below, and fifty units of 2^-24 are about 3e-6.
    EXPECT_NEAR(50, ulpDistance(1.0f, pass.b0), 10);
    EXPECT_NEAR(0.06, make(48000, 1000, 0, 1).b0, 0.005);
    EXPECT_NEAR(-0.13, make(96000, 20000, 1, 0).a1, 0.005);
    EXPECT_EQ(bitsOf(pass.a1), bitsOf(make(48000, 1000, 0, 1).a1));
}

TEST(PluginReset, CutoffAboveThePrewarpLimitStaysFinite)
{
    for (float rate : {8000.0f, 11025.0f, 22050.0f, 32000.0f, 1234.5678f, 100.0f}) {
        for (float cutoff : {rate * 0.4991f, rate * 0.6f, 20000.0f, 1e6f}) {
            if (cutoff <= 0.499f * rate)
                continue;
            for (const Pair& q : pairs) {
                const plugin p = make(rate, cutoff, q.input, q.lowpass);
                EXPECT_TRUE(std::isfinite(p.b0) && std::isfinite(p.b1)) << rate << " " << cutoff;
                EXPECT_GT(p.a1, 0.0f) << rate << " " << cutoff;
                EXPECT_LT(p.a1, 1.0f) << rate << " " << cutoff;
            }
        }
    }
    // The prewarping point is held at 0.499 * 8000 = 3992, where the true tangent is about 318. So
    // k is near 20000 * 318 = 6.4e6, and a1 = (k - fp) / (k + fp) comes to about 0.999.
    EXPECT_GT(make(8000, 20000, 1, 0).a1, 0.99f);
}

TEST(PluginReset, StateIsAZeroWhoseSignFollowsItsFactors)
{
    sweep([](float rate, float cutoff) {
        for (const Pair& q : pairs) {
            const plugin p = make(rate, cutoff, q.input, q.lowpass);
            ASSERT_EQ(0.0f, p.state);
            // Sign of 0 * rcp(1 + a1) * (b1 - b0 a1): 1 + a1 > 0, so only the last factor counts.
            const bool negative = std::signbit(p.b1 - p.b0 * p.a1);
            ASSERT_EQ(negative, std::signbit(p.state)) << rate << " " << cutoff;
        }
    });
    // With (1, 0), b1 equals a1, so the last factor is about a1 * (1 - b0). b0 is just below 1,
    // which leaves the sign to a1, about -0.88 here.
    EXPECT_TRUE(std::signbit(make(48000, 1000, 1, 0).state));
    EXPECT_FALSE(std::signbit(make(8000, 20000, 1, 0).state));  // a1 > 0 here
}

// The processing call runs the engine with flush-to-zero and
// denormals-are-zero; activation runs it in the host thread's mode. Both
// must give the same coefficients.
TEST(PluginReset, FlushToZeroModesChangeNoCoefficient)
{
    const float_modes::Word saved = float_modes::read();
    sweep([saved](float rate, float cutoff) {
        for (const Pair& q : pairs) {
            float_modes::write(saved & ~float_modes::flushModes);
            const plugin ieee = make(rate, cutoff, q.input, q.lowpass);
            float_modes::write(saved | float_modes::flushModes);
            const plugin flushed = make(rate, cutoff, q.input, q.lowpass);
            // The mode must be restored before the ASSERT, which on failure returns from the
            // lambda and would leave the thread in flush-to-zero mode.
            float_modes::write(saved);
            ASSERT_EQ(0, std::memcmp(&ieee, &flushed, sizeof ieee)) << rate << " " << cutoff;
        }
    });
}

TEST(PluginReset, RateZeroGivesNaNEverywhere)
{
    // The reciprocal of 0 overflows to infinity in its second Newton step, and the limited cutoff
    // is 0, so their product is NaN and spreads to all the coefficients.
    plugin p = make(0, 1000, 1, 0);
    EXPECT_TRUE(std::isnan(p.b0) && std::isnan(p.b1) && std::isnan(p.a1) && std::isnan(p.state));
    EXPECT_EQ(0, p.params_changed);
    const std::vector<float> in = noise(64, 3);
    // Several blocks, because a non-finite state is cleared between calls; the NaN coefficients
    // must still spoil the output each time.
    for (int block = 0; block < 3; ++block)
        for (float y : run(p, in))
            ASSERT_TRUE(std::isnan(y));
}

TEST(PluginProcess, ImpulseResponseDecaysWithRatioMinusA1)
{
    for (const Pair& q : pairs) {
        plugin p = make(44100, 500, q.input, q.lowpass);
        std::vector<float> in(32, 0.0f);
        in[0] = 1.0f;
        const std::vector<float> y = run(p, in);
        EXPECT_EQ(bitsOf(p.b0), bitsOf(y[0]));
        EXPECT_EQ(bitsOf(p.b1 - p.a1 * p.b0), bitsOf(y[1]));
        // Once the input is 0, only the feedback term is left. At 44100 and 500 Hz a1 is about
        // -0.93, so each sample is about 0.93 times the one before. Bit equality also pins down
        // how the engine rounds this step.
        for (size_t i = 2; i < y.size(); ++i)
            ASSERT_EQ(bitsOf(0.0f - p.a1 * y[i - 1]), bitsOf(y[i])) << i;
    }
}

TEST(PluginProcess, CountZeroResetsWithoutTouchingBuffers)
{
    plugin p = make(48000, 1000, 0, 1);
    const std::vector<float> warm = noise(100, 9);
    // Moves the state away from 0, so that the reset below has something to clear.
    run(p, warm);
    EXPECT_NE(0.0f, p.state);
    plugin_set_parameter(&p, parameterCutoff, 2000);
    float in = 7.0f, out = 9.0f;
    // The pending parameter change must be taken up even though there are no samples.
    plugin_process(&p, &in, &out, 0);
    const plugin ref = make(48000, 2000, 0, 1);
    EXPECT_EQ(0, p.params_changed);
    EXPECT_EQ(bitsOf(ref.b0), bitsOf(p.b0));
    EXPECT_EQ(bitsOf(ref.a1), bitsOf(p.a1));
    EXPECT_EQ(bitsOf(ref.state), bitsOf(p.state));
    EXPECT_EQ(7.0f, in);
    EXPECT_EQ(9.0f, out);
}

TEST(PluginProcess, InPlaceEqualsSeparateBuffersAndBlockSplitsChangeNothing)
{
    const std::vector<float> in = noise(1000, 77);
    for (const Pair& q : pairs) {
        plugin a = make(96000, 3000, q.input, q.lowpass);
        plugin b = a;
        plugin c = a;
        const std::vector<float> separate = run(a, in);
        std::vector<float> inplace = in;
        // Input and output are the same memory, so a sample must be read before its place is
        // written.
        plugin_process(&b, inplace.data(), inplace.data(), (uint32_t)inplace.size());
        EXPECT_TRUE(sameBits(separate, inplace));
        std::vector<float> split(in.size());
        // Block lengths run 1, 3, 7 up to 255, which covers 502 samples; the next, 511, is cut to
        // the 498 that remain. The odd lengths put block starts at uneven offsets.
        for (size_t at = 0, len = 1; at < in.size(); at += len, len = len * 2 + 1) {
            const size_t n = std::min(len, in.size() - at);
            plugin_process(&c, in.data() + at, split.data() + at, (uint32_t)n);
        }
        EXPECT_TRUE(sameBits(separate, split));
        EXPECT_EQ(bitsOf(a.state), bitsOf(c.state));
    }
}

// Exactly n samples are written; the input is left as it was.
TEST(PluginProcess, TouchesOnlyTheCountedSamples)
{
    constexpr uint32_t guard = 8;
    const uint32_t marker = 0x7FA5A5A5u;  // a signalling NaN: no arithmetic result has these bits
    for (uint32_t n : {1u, 2u, 7u, 64u, 1000u}) {
        plugin p = make(44100, 2500, 0.5f, 0.5f);
        std::vector<float> in = noise(n, n);
        const std::vector<float> inBefore = in;
        // The samples past n hold the marker, so a write up to eight floats beyond the count is
        // caught.
        std::vector<float> out(n + guard, floatOf(marker));
        plugin_process(&p, in.data(), out.data(), n);
        EXPECT_TRUE(sameBits(inBefore, in)) << n;
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << n << " " << i;
        for (uint32_t i = n; i < n + guard; ++i)
            ASSERT_EQ(marker, bitsOf(out[i])) << n << " " << i;
        EXPECT_TRUE(std::isfinite(p.state)) << n;
    }
}

TEST(PluginProcess, ParameterChangeRestartsFromRest)
{
    const std::vector<float> in = noise(256, 5);
    plugin p = make(48000, 1000, 0, 1);
    run(p, in);
    plugin_set_parameter(&p, parameterLowpassCoeff, 0.5f);
    plugin fresh = make(48000, 1000, 0, 0.5f);
    // The changed parameter triggers an update in the next call, which also drops the state left
    // by the first run.
    EXPECT_TRUE(sameBits(run(fresh, in), run(p, in)));
}

// A NaN or infinity reaching the state spoils the rest of its block only.
TEST(PluginProcess, NonFiniteStateRecoversAtTheNextBlock)
{
    const float bad[] = {nan, inf, -inf, 3e38f};
    const std::vector<float> clean = noise(64, 11);
    for (float x : bad) {
        plugin p = make(48000, 1000, 1, 1);
        std::vector<float> in = clean;
        in[10] = x;
        // One such sample is not enough: b0 is about 1.06, giving a finite 3.2e38. The second adds
        // a state of about 3.5e37 and passes the float maximum of 3.4e38.
        if (x == 3e38f)
            in[11] = 3e38f;  // overflows the state to infinity
        const std::vector<float> first = run(p, in);
        EXPECT_FALSE(std::isfinite(first[12])) << x;
        // The state is already back to +0 when the spoiled call returns, not only once the next
        // one starts.
        EXPECT_EQ(0u, bitsOf(p.state)) << x;
        plugin fresh = make(48000, 1000, 1, 1);
        // A reset may leave a zero of either sign; +0 matches what the recovery left, so the
        // outputs can be compared by bits.
        fresh.state = 0.0f;
        EXPECT_TRUE(sameBits(run(fresh, clean), run(p, clean))) << x;
    }
}

TEST(PluginProcess, FiniteStateIsKeptBitForBit)
{
    plugin p = make(48000, 1000, 1, 0);
    ASSERT_TRUE(std::signbit(p.state));
    // With a count of 0 the null buffers must not be read or written.
    plugin_process(&p, nullptr, nullptr, 0);
    EXPECT_EQ(0x80000000u, bitsOf(p.state));  // -0 survives a call
    // A huge but finite state must be kept: the recovery may react to infinities and NaNs, not to
    // size.
    const float big = 1e30f;
    float y;
    plugin_process(&p, &big, &y, 1);
    EXPECT_TRUE(std::isfinite(p.state));
    EXPECT_NE(0.0f, p.state);
}

}  // namespace
