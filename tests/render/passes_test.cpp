// SPDX-License-Identifier: MIT
// The renderer's per-sample passes, each test with the processor's vector
// code (where it has some) and with the plain loops other processors run,
// against the plain definitions: rounding to nearest
// with ties to even, levels as the largest magnitude and the mean square.
// Lengths that no vector width divides, and the values at the edges: ties,
// -0, the largest that round inside the range, one that clips or is NaN
// in the vector part or in the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "avx2_passes.h"
#include "levels.h"
#include "pcm_bytes.h"
#include "quantizer.h"

namespace {

using namespace renderer;

constexpr size_t lengths[] = {0, 1, 7, 8, 9, 17, 31, 1000, 4099};

// Samples that round inside bits' range, with ties and edges spread in.
std::vector<float> inRange(size_t n, int bits, uint32_t seed)
{
    const double steps = std::ldexp(1.0, bits - 1);
    std::vector<float> x(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        const double u = (double)(seed >> 8) / (1 << 24) * 2 - 1;  // [-1, 1)
        switch (i % 5) {
        case 0: x[i] = (float)(u * (steps - 0.5) / steps); break;
        case 1: x[i] = (float)((std::floor(u * steps * 0.9) + 0.5) / steps); break;  // a tie
        case 2: x[i] = i % 2 ? -0.0f : (float)(u * 1e-3 / steps); break;
        case 3: {  // the largest below half a step under full scale
            const double half = (steps - 0.5) / steps;
            const float edge = (double)(float)half < half ? (float)half : std::nextafter((float)half, 0.0f);
            x[i] = (u < 0 ? -1 : 1) * std::nextafter(edge, 0.0f);
            break;
        }
        default: x[i] = (float)(u * 0.5);
        }
    }
    return x;
}

int32_t rounded(float x, int bits)
{
    const double r = std::nearbyint((double)x * std::ldexp(1.0, bits - 1));
    return (int32_t)((uint32_t)(int32_t)r << (32 - bits));
}

void expectLevels(const Levels& got, const std::vector<float>& x)
{
    float peak = 0;
    long double sum = 0;
    for (float v : x) {
        peak = std::fabs(v) > peak ? std::fabs(v) : peak;
        sum += v == v ? (long double)v * v : 0;
    }
    EXPECT_EQ(got.peak(), peak);
    const double rms = x.empty() ? 0.0 : (double)std::sqrt(sum / x.size());
    EXPECT_NEAR(got.rms(), rms, rms * 1e-13);
}

// Each test with the vector code (true) and with the plain loops.
class Passes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { avx2::useForTesting(GetParam()); }
    void TearDown() override { avx2::useForTesting(true); }
};

INSTANTIATE_TEST_SUITE_P(Loops, Passes, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "vectors" : "plain"); });

TEST_P(Passes, RoundingWithAndWithoutLevelsIsToNearestEven)
{
    for (int bits : {8, 16, 20, 24, 32})
        for (size_t n : lengths) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(n));
            const std::vector<float> x = inRange(n, bits, (uint32_t)(n * 31 + bits));
            std::vector<float> levels = x;
            std::vector<int32_t> plain(n), measured(n);
            Quantizer q(bits, false);
            EXPECT_EQ(q.quantize(levels.data(), plain.data(), n), 0);
            Levels got;
            ASSERT_TRUE(q.roundMeasured(x.data(), measured.data(), n, &got));
            for (size_t i = 0; i < n; i++) {
                ASSERT_EQ(plain[i], rounded(x[i], bits)) << i << ": " << x[i];
                ASSERT_EQ(measured[i], plain[i]) << i;
                const double steps = std::ldexp(1.0, bits - 1);
                const float level = (float)(std::nearbyint((double)x[i] * steps) / steps);  // -0 kept
                ASSERT_EQ(std::memcmp(&levels[i], &level, sizeof level), 0) << i << ": " << x[i];
            }
            expectLevels(got, levels);
        }
}

// roundMeasured declines what it does not do, wherever the sample is;
// quantize then clips it (a NaN to 0, not counted).
TEST_P(Passes, RoundingDeclinesASampleThatClipsOrIsNaN)
{
    for (float odd : {1.0f, -1.5f, NAN, INFINITY})
        for (size_t at : {0, 5, 8, 15, 16, 40}) {
            SCOPED_TRACE(std::to_string(odd) + " at " + std::to_string(at));
            std::vector<float> x = inRange(41, 24, 7);
            x[at] = odd;
            std::vector<int32_t> out(x.size());
            Quantizer q(24, false);
            Levels unused;
            EXPECT_FALSE(q.roundMeasured(x.data(), out.data(), x.size(), &unused));
            EXPECT_EQ(unused.peak(), 0.0);
            EXPECT_EQ(q.quantize(x.data(), out.data(), x.size()), odd == odd ? 1 : 0);
            EXPECT_EQ(out[at], odd != odd ? 0 : odd > 0 ? 0x7FFFFF00 : INT32_MIN);
        }
}

TEST_P(Passes, LevelsPassOverNaNs)
{
    for (size_t n : lengths) {
        std::vector<float> x = inRange(n, 24, (uint32_t)n);
        for (size_t i = 3; i < n; i += 11)
            x[i] = NAN;
        Levels got;
        got.add(x.data(), n);
        SCOPED_TRACE(n);
        float peak = 0;
        for (float v : x)
            peak = std::fabs(v) > peak ? std::fabs(v) : peak;
        EXPECT_EQ(got.peak(), peak);
    }
}

// PCM read as floats with its levels taken on the way: the same floats,
// and the levels of those floats.
TEST_P(Passes, PcmReadWithLevelsGivesTheFloatsAndTheirLevels)
{
    for (int width : {2, 3, 4})
        for (bool swap : {false, true})
            for (size_t n : lengths) {
                SCOPED_TRACE(std::to_string(width) + (swap ? " swapped, " : ", ") + std::to_string(n));
                const PcmBytes pcm = {width, swap, 1};
                std::vector<unsigned char> bytes(n * width);
                for (size_t i = 0; i < bytes.size(); i++)
                    bytes[i] = (unsigned char)((i * 0x9E3779B9u) >> 13);
                std::vector<float> plain(n), measured(n);
                pcmToFloats(bytes.data(), plain.data(), n, pcm);
                Levels got;
                pcmToFloats(bytes.data(), measured.data(), n, pcm, &got);
                EXPECT_TRUE(plain == measured);
                expectLevels(got, plain);
            }
}

// The same bytes both ways, for every width and byte order: PCM to floats
// and integers back to PCM.
TEST(PassesBothWays, PcmConversionsAreTheSame)
{
    for (int width : {2, 3, 4})
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (swap ? " swapped" : ""));
            const PcmBytes pcm = {width, swap, 1};
            const size_t n = 4099;
            std::vector<unsigned char> bytes(n * width);
            for (size_t i = 0; i < bytes.size(); i++)
                bytes[i] = (unsigned char)((i * 0x9E3779B9u) >> 11);
            std::vector<int32_t> integers(n);
            std::memcpy(integers.data(), bytes.data(), std::min(bytes.size(), n * sizeof(int32_t)));
            std::vector<float> floats[2];
            std::vector<unsigned char> written[2];
            for (bool vectors : {false, true}) {
                avx2::useForTesting(vectors);
                floats[vectors].resize(n);
                pcmToFloats(bytes.data(), floats[vectors].data(), n, pcm);
                written[vectors].resize(n * width);
                integersToPcm(integers.data(), written[vectors].data(), n, pcm);
            }
            avx2::useForTesting(true);
            EXPECT_EQ(std::memcmp(floats[0].data(), floats[1].data(), n * sizeof(float)), 0);
            EXPECT_TRUE(written[0] == written[1]);
        }
}

}  // namespace
