// SPDX-License-Identifier: MIT
// The engine's approximations and its coefficient update give the same bits
// as the frozen reference formulas (reference_coefficients.h): the short way
// for fractions of a turn in [0, 1), the rest state taken directly between
// -1 and 1, and the values kept from one update to the next for the same
// rate and cutoff change no float. Dense sweeps, every boundary of the short
// ways with its neighbours, with flush-to-zero and denormals-are-zero off and
// on, in the default rounding mode.
//
// In the other rounding modes the bits depend on the compiler, for the old
// code as for the new: Clang rewrites a * -c + c as c - a * c, the same
// only when rounding is to nearest, so there the comparison with the
// frozen formulas is made with GCC only. Under them the update is also
// compared with a fresh record's: nothing kept may serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fast_math.h"
#include "float_bits.h"
#include "float_modes.h"
#include "float_ops.h"
#include "plugin.h"
#include "reference_coefficients.h"

namespace {

// Unoptimised and sanitised builds take a sparser sweep; the boundary
// windows stay whole.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SAME_FLOATS_SLOW_BUILD 1
#endif
#endif
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SAME_FLOATS_SLOW_BUILD 1
#endif
#if defined(SAME_FLOATS_SLOW_BUILD)
constexpr uint32_t denseStride = 211;  // primes: every low mantissa pattern is met
constexpr uint32_t windowHalf = 1024;
#else
constexpr uint32_t denseStride = 17;
constexpr uint32_t windowHalf = 65536;
#endif

using float_modes::flushModes;
using float_modes::roundingMask;
constexpr float_modes::Word directedModes[] = {float_modes::roundDown, float_modes::roundUp,
                                               float_modes::roundTowardZero};

// Sets the float control word for its lifetime.
class ModeScope {
public:
    explicit ModeScope(float_modes::Word modes)
        : saved_(float_modes::read())
    {
        float_modes::write((saved_ & ~(flushModes | roundingMask)) | modes);
    }
    ~ModeScope() { float_modes::write(saved_); }

private:
    float_modes::Word saved_;
};

// v itself, kept by the compiler in order with the mode switches around it:
// what is computed from pinned inputs into pinned outputs runs in the modes
// set between, and is not folded at compile time in the default mode.
inline void pin(float& v) { float_ops::hideVolatile(v); }

constexpr float_modes::Word bothFlushModes[] = {0, flushModes};

// Whether the reference formulas give the engine's bits in the directed
// rounding modes too: with GCC they do; Clang rewrites a * -c + c there.
#if defined(__clang__)
constexpr bool referenceInDirectedModes = false;
#else
constexpr bool referenceInDirectedModes = true;
#endif

struct Mismatch {
    const char* what;
    uint32_t in;
    uint32_t expected, actual;
};

// One function's bits from the reference and from the engine.
struct Pair {
    const char* what;
    uint32_t expected, actual;
};

// The first difference between engine and reference over inputs u (as bits),
// for the functions that pairsAt(x) compares at x. Kept out of line so that
// the mode set around a call covers all of it.
template <class Each, class PairsAt>
__attribute__((noinline)) bool compare(const Each& each, const PairsAt& pairsAt, Mismatch* m)
{
    bool same = true;
    each([&](uint32_t u) {
        if (!same)
            return;
        float x = floatOf(u);
        pin(x);
        for (const Pair& p : pairsAt(x))
            if (p.expected != p.actual) {
                *m = {p.what, u, p.expected, p.actual};
                same = false;
                return;
            }
    });
    return same;
}

// The turn functions, which the short way serves.
const auto turnPairs = [](float x) {
    return std::array<Pair, 2>{{
        {"fast_sin2pi", bitsOf(reference::fast_sin2pi(x)), bitsOf(fast_sin2pi(x))},
        {"fast_cos2pi", bitsOf(reference::fast_cos2pi(x)), bitsOf(fast_cos2pi(x))},
    }};
};

const auto otherPairs = [](float x) {
    return std::array<Pair, 5>{{
        {"fast_tan", bitsOf(reference::fast_tan(x)), bitsOf(fast_tan(x))},
        {"fast_rcp", bitsOf(reference::fast_rcp(x)), bitsOf(fast_rcp(x))},
        {"fast_floor", bitsOf(reference::fast_floor(x)), bitsOf(fast_floor(x))},
        {"fast_trunc", bitsOf(reference::fast_trunc(x)), bitsOf(fast_trunc(x))},
        {"fast_min", bitsOf(reference::fast_min(x, 0.75f)), bitsOf(fast_min(x, 0.75f))},
    }};
};

// Bits and floats as a message shows them (AssertionResult forgets stream
// manipulators between its parts).
std::string hex(uint32_t u)
{
    std::ostringstream s;
    s << "0x" << std::hex << u;
    return s.str();
}

std::string hexFloat(float x)
{
    std::ostringstream s;
    s << std::hexfloat << x;
    return s.str();
}

::testing::AssertionResult noMismatch(bool same, const Mismatch& m, float_modes::Word modes)
{
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << m.what << " at " << hex(m.in) << " (MXCSR modes " << hex(modes) << "): reference "
        << hex(m.expected) << ", engine " << hex(m.actual);
}

// Bit patterns [first, last) with a step.
auto range(uint32_t first, uint32_t last, uint32_t step)
{
    return [=](auto f) {
        for (uint64_t u = first; u < last; u += step)
            f((uint32_t)u);
    };
}

// Every pattern within windowHalf of each point, clipped to 32 bits.
auto windows(std::vector<uint32_t> points)
{
    return [points = std::move(points)](auto f) {
        for (uint32_t p : points) {
            const int64_t lo = std::max<int64_t>(0, (int64_t)p - windowHalf);
            const int64_t hi = std::min<int64_t>(0xFFFFFFFFll, (int64_t)p + windowHalf);
            for (int64_t u = lo; u <= hi; ++u)
                f((uint32_t)u);
        }
    };
}

// Where the short way starts and ends, where the subnormals end, the half
// and quarter turns at which the sine's selections switch, the cosine's
// quarter-turn offset crossing 0 and 1, both zeros, the infinities and NaNs.
std::vector<uint32_t> turnBoundaries()
{
    return {
        0x00000000u,  // +0: the short way's first input
        0x00800000u,  // smallest normal
        0x3E800000u,  // 0.25
        0x3F000000u,  // 0.5
        0x3F400000u,  // 0.75: the cosine's argument reaches 1
        0x3F800000u,  // 1: the long way again
        0x40000000u,  // 2
        0x4B000000u,  // 2^23: no fraction bits left
        0x7F800000u,  // +inf, NaNs above
        0x80000000u,  // -0
        0xBE800000u,  // -0.25: the cosine's argument crosses 0
        0xBF800000u,  // -1
        0xFF800000u,  // -inf
        0xFFFFFFFFu,  // NaNs
    };
}

// The comparisons below are only worth something if the modes reach the
// arithmetic between the switches.
TEST(SameFloats, ModesReachTheComparedArithmetic)
{
    float one = 1.0f, tiny = 0x1p-30f, sub = 0x1p-140f;
    float up = 0, flushed = 0;
    {
        const ModeScope mode(float_modes::roundUp);
        pin(one), pin(tiny);
        up = one + tiny;
        pin(up);
    }
    {
        const ModeScope mode(flushModes);
        pin(one), pin(sub);
        flushed = sub * one;
        pin(flushed);
    }
    EXPECT_GT(up, 1.0f);
    EXPECT_EQ(0.0f, flushed);
}

TEST(SameFloats, TurnFunctionsOverDenseSweepOfZeroToOne)
{
    Mismatch m{};
    bool same;
    {
        const ModeScope mode(0);
        same = compare(range(0, 0x3F800000u, denseStride), turnPairs, &m);
    }
    EXPECT_TRUE(noMismatch(same, m, 0));
    {
        // The processing call's modes, on a sparser sweep of its own offset.
        const ModeScope mode(flushModes);
        same = compare(range(5, 0x3F800000u, denseStride * 7), turnPairs, &m);
    }
    EXPECT_TRUE(noMismatch(same, m, flushModes));
}

TEST(SameFloats, TurnFunctionsAtEveryBoundaryInBothFlushModes)
{
    for (float_modes::Word modes : bothFlushModes) {
        Mismatch m{};
        bool same;
        {
            const ModeScope mode(modes);
            same = compare(windows(turnBoundaries()), turnPairs, &m);
        }
        EXPECT_TRUE(noMismatch(same, m, modes));
    }
}

TEST(SameFloats, OtherApproximationsOverAllBitPatterns)
{
    // The tangent's whole domain in the update, [0, pi/2), densely; every
    // other function over all patterns, sparsely, and at the boundaries.
    const uint32_t halfPi = bitsOf(1.5707964f);
    for (float_modes::Word modes : bothFlushModes) {
        const uint32_t sparser = modes ? 5 : 1;
        Mismatch m{};
        bool same;
        {
            const ModeScope mode(modes);
            same = compare(range(modes ? 1 : 0, halfPi, denseStride * 5 * sparser), otherPairs, &m) &&
                compare(range(3, 0xFFFFFFFFu, denseStride * 79), otherPairs, &m) &&
                compare(windows(turnBoundaries()), otherPairs, &m) &&
                compare(windows({halfPi, 0x7F7FFFFFu}), otherPairs, &m);
        }
        EXPECT_TRUE(noMismatch(same, m, modes));
    }
}

// --- The coefficient update ---

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

float next(float x, int ulps)
{
    for (; ulps > 0; --ulps)
        x = std::nextafter(x, inf);
    for (; ulps < 0; ++ulps)
        x = std::nextafter(x, -inf);
    return x;
}

// Usual rates, a log sweep from 1 to 2^24 (the range in which values are
// kept), both ends of that range with neighbours, and rates outside it.
std::vector<float> rates()
{
    std::vector<float> r = {8000,  11025, 16000,  22050,  32000,  44100,  48000,
                            88200, 96000, 176400, 192000, 352800, 384000, 768000};
    for (int i = 0; i <= 96; ++i)
        r.push_back((float)std::pow(2.0, 24.0 * i / 96.0 + 0.01 * (i % 7)));
    for (float edge : {1.0f, 0x1p24f})
        for (int d = -2; d <= 2; ++d)
            r.push_back(next(edge, d));
    for (float odd : {0.0f, -0.0f, 0.5f, 0x1p-140f, 0x1p-126f, -48000.0f, 1e30f, 3.4e38f, inf, -inf, nan})
        r.push_back(odd);
    return r;
}

// Cutoffs for one rate: a log sweep over the parameter's range and beyond,
// the prewarping limit of the rate with neighbours, half the rate, the
// ends of the kept range and values outside it.
std::vector<float> cutoffs(float rate, int perDecade)
{
    std::vector<float> c;
    const int decades = 8;  // 0.1 Hz to 10 MHz
    for (int i = 0; i <= decades * perDecade; ++i)
        c.push_back((float)(0.1 * std::pow(10.0, (double)i / perDecade)));
    for (float edge :
         {20.0f, 20000.0f, 1.0f, 0x1p24f, reference::detail::prewarp_limit * rate, 0.5f * rate, rate})
        for (int d = -2; d <= 2; ++d)
            c.push_back(next(edge, d));
    for (float odd : {0.0f, -0.0f, -1000.0f, 0x1p-140f, 0x1p-126f, 1e-30f, 1e30f, inf, -inf, nan})
        c.push_back(odd);
    return c;
}

struct Coeffs {
    float input, lowpass;
};
constexpr Coeffs coeffPairs[] = {{1, 0},         {0, 1}, {1, -1},  {-1, 1},
                                 {0.25f, -0.5f}, {0, 0}, {-1, -1}, {0.3f, 0.9f}};

// How often each way of the rest state was met.
struct StateWays {
    long inside = 0;    // -1 < a1 < 1
    long minusOne = 0;  // a1 == -1
    long outside = 0;   // anything else, NaN included
};

class Updates {
public:
    explicit Updates(uint8_t fill)
    {
        std::memset(&p_, fill, sizeof p_);
        plugin_init(&p_);
    }

    // One update through the engine's setters, compared with the reference
    // computed from nothing in the same modes; in a directed rounding mode,
    // with the engine's update of a fresh record too (with it alone where
    // the compiler makes the reference's bits its own there).
    ::testing::AssertionResult check(float fs, float fc, Coeffs q, float_modes::Word modes)
    {
        set(&p_, fs, fc, q);
        const bool directed = (modes & roundingMask) != 0;
        reference::coefficients want, fromFresh = {};
        {
            const ModeScope mode(modes);
            update(&p_);
            float in[] = {fs, fc, q.input, q.lowpass};
            for (float& v : in)
                pin(v);
            want = reference::plugin_reset(in[0], in[1], in[2], in[3]);
            for (float* v : {&want.b0, &want.b1, &want.a1, &want.state})
                pin(*v);
        }
        if (directed) {
            plugin fresh;
            std::memset(&fresh, 0, sizeof fresh);
            set(&fresh, fs, fc, q);
            {
                const ModeScope mode(modes);
                update(&fresh);
            }
            fromFresh = {fresh.b0, fresh.b1, fresh.a1, fresh.state};
            if (!referenceInDirectedModes)
                want = fromFresh;
        }
        const float a1 = want.a1;
        if (a1 > -1.0f && a1 < 1.0f)
            ways.inside++;
        else if (a1 == -1.0f)
            ways.minusOne++;
        else
            ways.outside++;
        const float got[] = {p_.b0, p_.b1, p_.a1, p_.state};
        const reference::coefficients* sides[] = {&want, directed ? &fromFresh : &want};
        const char* const sideNames[] = {referenceInDirectedModes || !directed ? "reference" : "fresh record",
                                         "fresh record"};
        const char* const names[] = {"b0", "b1", "a1", "state"};
        for (int side = 0; side < 2; ++side) {
            const reference::coefficients& w = *sides[side];
            const float expected[] = {w.b0, w.b1, w.a1, w.state};
            for (int i = 0; i < 4; ++i)
                if (bitsOf(got[i]) != bitsOf(expected[i]))
                    return ::testing::AssertionFailure()
                        << names[i] << " at rate " << hexFloat(fs) << ", cutoff " << hexFloat(fc)
                        << ", coefficients " << q.input << " " << q.lowpass << ", modes " << hex(modes)
                        << ": " << sideNames[side] << " " << hex(bitsOf(expected[i])) << ", engine "
                        << hex(bitsOf(got[i]));
        }
        if (p_.params_changed != 0)
            return ::testing::AssertionFailure() << "flag left raised";
        return ::testing::AssertionSuccess();
    }

    StateWays ways;

private:
    static void set(plugin* p, float fs, float fc, Coeffs q)
    {
        plugin_set_sample_rate(p, fs);
        plugin_set_parameter(p, parameterCutoff, fc);
        plugin_set_parameter(p, parameterInputCoeff, q.input);
        plugin_set_parameter(p, parameterLowpassCoeff, q.lowpass);
    }
    __attribute__((noinline)) static void update(plugin* p) { plugin_reset(p); }
    plugin p_;
};

#if defined(SAME_FLOATS_SLOW_BUILD)
constexpr int perDecade = 40;
#else
constexpr int perDecade = 250;
#endif

// Rate kept while the cutoff changes at every update, then each cutoff
// again with other coefficients (both kept); in the processing call's modes
// and in the host's, alternating so that what one mode kept serves the other.
TEST(SameFloats, UpdatesWithTheRateKept)
{
    for (uint8_t fill : {0x00, 0xA5}) {
        Updates u(fill);
        const float_modes::Word modes[] = {0, flushModes, flushModes};
        long step = 0;
        for (float fs : rates())
            for (float fc : cutoffs(fs, perDecade)) {
                for (int again = 0; again < 2; ++again, ++step)
                    ASSERT_TRUE(u.check(fs, fc, coeffPairs[step % 8], modes[step % 3]));
            }
        EXPECT_GT(u.ways.inside, 0);
        EXPECT_GT(u.ways.outside, 0);
    }
}

// The rate changes at every update while the cutoff stays: nothing derived
// with the previous rate may serve. Then the same with a directed rounding
// mode now and then, which keeps nothing and must not use what was kept.
TEST(SameFloats, UpdatesWithTheRateChangingAndEveryRoundingMode)
{
    const std::vector<float> rs = rates();
    std::vector<float_modes::Word> all;
    for (float_modes::Word f : bothFlushModes) {
        all.push_back(f);
        for (float_modes::Word r : directedModes)
            all.push_back(r | f);
    }
    for (bool roundings : {false, true}) {
        Updates u(0);
        long step = 0;
        for (float fc : cutoffs(48000, perDecade / 5))
            for (size_t i = 0; i < rs.size(); ++i, ++step) {
                // Each rate twice, a neighbour between: the rate goes back and forth.
                const float fs = rs[(i / 2) + (i % 2) * (rs.size() / 2)];
                const float_modes::Word m =
                    roundings ? all[step % all.size()] : (step % 2 ? flushModes : float_modes::Word{0});
                ASSERT_TRUE(u.check(fs, fc, coeffPairs[step % 8], m));
                ASSERT_TRUE(u.check(fs, fc, coeffPairs[(step + 3) % 8],
                                    m ^ (roundings ? roundingMask : float_modes::Word{0})));
            }
    }
}

// The rest state's ways: strictly inside (-1, 1), exactly -1, and beyond,
// from ratios of cutoff to rate down to the smallest ones.
TEST(SameFloats, RestStateOnEveryWay)
{
    Updates u(0);
    long step = 0;
    for (float fs : rates())
        for (int e = -149; e <= 24; ++e)
            for (int i = 0; i < 37; ++i) {
                // 37 mantissas: a cutoff far below the rate gives a1 = -fp * fast_rcp(fp),
                // which lies above, at or below -1 by the mantissa.
                const float fc = std::ldexp(1.0f + (float)i / 37.0f, e);
                ASSERT_TRUE(u.check(fs, fc, coeffPairs[step % 8], step % 2 ? flushModes : 0u));
                ++step;
            }
    EXPECT_GT(u.ways.inside, 0);
    EXPECT_GT(u.ways.minusOne, 0);
    EXPECT_GT(u.ways.outside, 0);
}

}  // namespace
