// SPDX-License-Identifier: MIT
// Rounding is to nearest, ties to even (the default rounding mode), in
// double precision, where every float sample times 2^31 is exact.
#include "quantizer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "avx2_passes.h"

namespace renderer {

namespace {

constexpr double roundingShift = 0x1.8p52;

// Below 2^51 in magnitude, adding and taking away 1.5 * 2^52 rounds to an
// integer in the current (nearest, ties to even) mode, keeping the sign
// of -0: std::nearbyint without the library call it is on x86-64's
// baseline, and without a branch.
inline double roundBelow2p51(double v) { return std::copysign((v + roundingShift) - roundingShift, v); }

// Larger magnitudes, infinities and NaNs take the library's way.
inline double roundToInteger(double v)
{
    if (!(std::fabs(v) < 0x1.0p51))
        return std::nearbyint(v);
    return roundBelow2p51(v);
}

// Whether every sample is a number below `limit` in magnitude.
bool allBelow(const float* samples, size_t n, float limit)
{
    bool found = false;
    const size_t done = avx2::available() ? avx2::anyNotBelow(samples, n, limit, &found) : 0;
    unsigned large = found;
    for (size_t i = done; i < n; i++)
        large |= !(std::fabs(samples[i]) < limit);
    return !large;
}

}  // namespace

Quantizer::Quantizer(int bits, bool dither)
    : scale_(std::ldexp(1.0, bits - 1))
    , lowest_(-scale_)
    , highest_(scale_ - 1)
    , shift_(32 - bits)
    , dither_(dither)
{
    // Below this no sample rounds beyond the format's range: half a step
    // under full scale, as a float no larger than that.
    const double edge = (highest_ + 0.5) / scale_;
    safe_ = (float)edge;
    if ((double)safe_ > edge)
        safe_ = std::nextafter(safe_, 0.0f);
}

// xorshift64*: plain, fast and the same on every system.
double Quantizer::uniform()
{
    noise_ ^= noise_ >> 12;
    noise_ ^= noise_ << 25;
    noise_ ^= noise_ >> 27;
    return (double)((noise_ * 0x2545F4914F6CDD1Du) >> 11) * 0x1.0p-53;
}

int64_t Quantizer::quantize(float* samples, int32_t* out, size_t n)
{
    if (!dither_ && allBelow(samples, n, safe_)) {
        roundInRange(samples, out, n);
        return 0;
    }
    int64_t clipped = 0;
    for (size_t i = 0; i < n; i++) {
        const float a = std::fabs(samples[i]);
        largest_ = a > largest_ ? a : largest_;
        double v = (double)samples[i] * scale_;
        if (dither_)
            v += uniform() - uniform();
        v = roundToInteger(v);
        if (!(v >= lowest_)) {  // also catches a NaN
            clipped += samples[i] == samples[i] ? 1 : 0;
            v = samples[i] == samples[i] ? lowest_ : 0;
        } else if (v > highest_) {
            clipped++;
            v = highest_;
        }
        out[i] = (int32_t)((uint32_t)(int32_t)v << shift_);
        samples[i] = (float)(v / scale_);
    }
    return clipped;
}

// On AVX2 in one pass over the samples; the rest (all of them elsewhere)
// a few at a time through roundInRange and Levels::add.
bool Quantizer::roundMeasured(const float* samples, int32_t* out, size_t n, Levels* levels) const
{
    if (dither_)
        return false;
    avx2::Measured m;
    const size_t done =
        avx2::available() ? avx2::roundAndMeasure(samples, out, n, {safe_, (float)scale_, shift_}, &m) : 0;
    if (m.outOfRange || !allBelow(samples + done, n - done, safe_))
        return false;
    Levels measured;
    measured.add(m.peak, m.sumOfSquares, done);
    float piece[256];
    for (size_t at = done; at < n; at += std::size(piece)) {
        const size_t k = std::min(std::size(piece), n - at);
        std::copy(samples + at, samples + at + k, piece);
        roundInRange(piece, out + at, k);
        measured.add(piece, k);
    }
    levels->merge(measured);
    return true;
}

// The loop above for samples that neither clip nor are NaN, without
// dither: no branches, so that it vectorises, and the same results
// (dividing by a power of two is multiplying by its inverse).
void Quantizer::roundInRange(float* __restrict samples, int32_t* __restrict out, size_t n) const
{
    const double scale = scale_, inverse = 1.0 / scale_;
    const int shift = shift_;
    const size_t done = avx2::available() ? avx2::roundInRange(samples, out, n, (float)scale, shift) : 0;
    for (size_t i = done; i < n; i++) {
        const double v = (double)samples[i] * scale;
        const double r = roundBelow2p51(v);
        out[i] = (int32_t)((uint32_t)(int32_t)r << shift);
        samples[i] = (float)(r * inverse);
    }
}

int integerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16: return 16;
    case SF_FORMAT_ALAC_20: return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return 32;
    default: return 0;
    }
}

}  // namespace renderer
