// SPDX-License-Identifier: MIT
// Prints the engine's coefficients, reset state and a filtered block for
// a fixed sweep of settings, every float as its hex bit pattern, one line
// per case; then the same sweep with the coefficients computed inside
// plugin_process; then zeros, infinities and the largest finite inputs.
// Any compiler, flag or platform must print the same bytes.
//
// Plain C++ with printf only, so it also builds with a cross compiler
// straight from the engine sources:
//   c++ -std=c++20 -ffp-contract=off -msse2 -mfpmath=sse -Iengine -Iarch
//       tools/golden/golden.cpp engine/plugin.cpp
// (-msse2 -mfpmath=sse on x86-64 only).
#include <stdint.h>
#include <stdio.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "plugin.h"

namespace {

const float sampleRates[] = {8000.0f,  11025.0f,  22050.0f,  44100.0f,   48000.0f, 88200.0f,
                             96000.0f, 192000.0f, 384000.0f, 1234.5678f, 0.0f};

// 20 Hz to 20 kHz, four steps per decade (20 * 1000^(i/12)).
const float cutoffs[] = {20.0f,       35.5655882f, 63.2455532f, 112.468265f, 200.0f,
                         355.655882f, 632.455532f, 1124.68265f, 2000.0f,     3556.55882f,
                         6324.55532f, 11246.8265f, 20000.0f};

// Cutoffs at and beyond the prewarping limit, as fractions of the rate.
const float cutoffRateFractions[] = {0.499f, 0.4995f, 0.6f};

struct CoefficientPair {
    float input, lowpass;
};
const CoefficientPair pairs[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {0.25f, -0.5f}};

constexpr uint32_t blockLength = 32;
constexpr uint32_t firstCall = 13;  // the block goes through two calls

uint32_t bitsOf(float x)
{
    uint32_t u = __builtin_bit_cast(uint32_t, x);
    // NaN payloads and signs depend on operand order, which compilers may
    // swap in commutative operations; print every NaN alike.
    if ((u & 0x7F800000u) == 0x7F800000u && (u & 0x007FFFFFu) != 0)
        u = 0x7FC00000u;
    return u;
}

void put(float x) { printf(" %08X", (unsigned)bitsOf(x)); }

// xorshift32; the caller scales it to [-1, 1).
uint32_t nextRandom(uint32_t* seed)
{
    uint32_t s = *seed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return *seed = s;
}

// An engine at these settings, reset as a host's activation resets it.
void startAt(plugin* p, float rate, float cutoff, const CoefficientPair& pair)
{
    plugin_init(p);
    plugin_set_sample_rate(p, rate);
    plugin_set_parameter(p, parameterCutoff, cutoff);
    plugin_set_parameter(p, parameterInputCoeff, pair.input);
    plugin_set_parameter(p, parameterLowpassCoeff, pair.lowpass);
    plugin_reset(p);
}

void runCase(float rate, float cutoff, const CoefficientPair& pair, uint32_t* seed)
{
    plugin p;
    startAt(&p, rate, cutoff, pair);

    float in[blockLength], out[blockLength];
    for (uint32_t i = 0; i < blockLength; ++i)
        in[i] = (float)(int32_t)nextRandom(seed) * 0x1p-31f;

    put(rate), put(cutoff), put(pair.input), put(pair.lowpass);
    printf(" |");
    put(p.b0), put(p.b1), put(p.a1), put(p.state);
    printf(" |");
    plugin_process(&p, in, out, firstCall);
    plugin_process(&p, in + firstCall, out + firstCall, blockLength - firstCall);
    for (uint32_t i = 0; i < blockLength; ++i)
        put(out[i]);
    printf(" |");
    put(p.state);
    printf("\n");
}

// As a host's automation reaches the engine: the coefficients are computed
// inside plugin_process (a separately compiled copy of the reset, where the
// compiler inlines it), first from the initial values and again after a
// change between the two calls.
void runChangeCase(float rate, float cutoff, const CoefficientPair& pair, uint32_t* seed)
{
    plugin p;
    plugin_init(&p);
    plugin_set_sample_rate(&p, rate);
    plugin_set_parameter(&p, parameterCutoff, cutoff);
    plugin_set_parameter(&p, parameterInputCoeff, pair.input);
    plugin_set_parameter(&p, parameterLowpassCoeff, pair.lowpass);

    float in[blockLength], out[blockLength];
    for (uint32_t i = 0; i < blockLength; ++i)
        in[i] = (float)(int32_t)nextRandom(seed) * 0x1p-31f;

    put(rate), put(cutoff), put(pair.input), put(pair.lowpass);
    printf(" |");
    plugin_process(&p, in, out, firstCall);
    put(p.b0), put(p.b1), put(p.a1);
    printf(" |");
    plugin_set_parameter(&p, parameterCutoff, cutoff * 0.5f);
    plugin_set_parameter(&p, parameterLowpassCoeff, pair.lowpass * 0.5f);
    plugin_process(&p, in + firstCall, out + firstCall, blockLength - firstCall);
    put(p.b0), put(p.b1), put(p.a1);
    printf(" |");
    for (uint32_t i = 0; i < blockLength; ++i)
        put(out[i]);
    printf(" |");
    put(p.state);
    printf("\n");
}

// The inputs where a changed output stage shows first: both zeros, both
// infinities and the largest finite values, each held for four samples
// and then let go, at the default settings and the coefficients' extremes.
const float specialInputs[] = {
    0.0f, -0.0f, __builtin_inff(), -__builtin_inff(), 0x1.fffffep127f, -0x1.fffffep127f};
const float specialCutoffs[] = {20.0f, 1000.0f, 20000.0f};
// The defaults (1, 0) first, then every corner of the two coefficients' range.
const CoefficientPair defaultAndExtremePairs[] = {{1.0f, 0.0f}, {-1.0f, 0.0f},  {1.0f, -1.0f},
                                                  {1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}};
constexpr uint32_t specialLength = 8;

void runSpecialCase(float cutoff, const CoefficientPair& pair, float x)
{
    const float rate = 48000.0f;
    plugin p;
    startAt(&p, rate, cutoff, pair);

    float in[specialLength], out[specialLength];
    for (uint32_t i = 0; i < specialLength; ++i)
        in[i] = i < specialLength / 2 ? x : 0.0f;
    put(rate), put(cutoff), put(pair.input), put(pair.lowpass), put(x);
    printf(" |");
    plugin_process(&p, in, out, specialLength / 2);
    plugin_process(&p, in + specialLength / 2, out + specialLength / 2, specialLength / 2);
    for (uint32_t i = 0; i < specialLength; ++i)
        put(out[i]);
    printf(" |");
    put(p.state);
    printf("\n");
}

}  // namespace

int main()
{
#if defined(_WIN32)
    // Text-mode stdout would turn every "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    uint32_t seed = 0x9E3779B9u;
    for (float rate : sampleRates) {
        for (const CoefficientPair& pair : pairs) {
            for (float cutoff : cutoffs)
                runCase(rate, cutoff, pair, &seed);
            for (float fraction : cutoffRateFractions)
                runCase(rate, fraction * rate, pair, &seed);
        }
    }
    printf("coefficients computed by plugin_process, changed between its two calls\n");
    for (float rate : sampleRates) {
        for (const CoefficientPair& pair : pairs) {
            for (float cutoff : cutoffs)
                runChangeCase(rate, cutoff, pair, &seed);
            for (float fraction : cutoffRateFractions)
                runChangeCase(rate, fraction * rate, pair, &seed);
        }
    }
    printf("inputs of +0, -0, +inf, -inf and the largest finite values, at the defaults and the "
           "coefficients' extremes\n");
    for (float cutoff : specialCutoffs) {
        for (const CoefficientPair& pair : defaultAndExtremePairs) {
            for (float x : specialInputs)
                runSpecialCase(cutoff, pair, x);
        }
    }
    return 0;
}
