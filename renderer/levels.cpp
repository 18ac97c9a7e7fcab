// SPDX-License-Identifier: MIT
// Level measurement in double precision, so long files sum without drift.
#include "levels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "avx2_passes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace renderer {

namespace {

// Eight samples a step in vectors of the compilers' own (SSE on x86-64,
// NEON on ARM; AVX2 where the processor has it, in avx2_passes.cpp),
// their values kept in registers: the peak by comparison (a NaN is passed
// over, as std::fmax passes it over), the squares summed in double in
// four pairs of lanes.
using Floats = float __attribute__((vector_size(16)));
using Masks = int __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using Doubles = double __attribute__((vector_size(16)));

// The squares of four samples in double: of the first two into *low,
// of the last two into *high.
void addSquares(const float* at, Doubles* low, Doubles* high)
{
#if defined(__SSE2__)
    // GCC converts a pair of floats one by one; SSE2 converts it whole.
    const __m128 x = _mm_loadu_ps(at);
    const Doubles da = (Doubles)_mm_cvtps_pd(x), db = (Doubles)_mm_cvtps_pd(_mm_movehl_ps(x, x));
#else
    Floats x;
    std::memcpy(&x, at, sizeof x);
    const FloatPair a = {x[0], x[1]}, b = {x[2], x[3]};
    const Doubles da = __builtin_convertvector(a, Doubles), db = __builtin_convertvector(b, Doubles);
#endif
    *low += da * da;
    *high += db * db;
}

Floats larger(Floats peak, const float* at)
{
    Floats x;
    std::memcpy(&x, at, sizeof x);
    const Masks magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    const Floats a = (Floats)((Masks)x & magnitude);
    const Masks above = a > peak;
    return (Floats)(((Masks)a & above) | ((Masks)peak & ~above));
}

}  // namespace

// The order of the sum of squares is free here: only the last bits of
// the RMS depend on it.
void Levels::add(const float* samples, size_t n)
{
    if (avx2::available()) {
        float peak = 0;
        double sum = 0;
        const size_t done = avx2::addLevels(samples, n, &peak, &sum);
        addTail(samples + done, n - done, peak, sum);
        count_ += done;
        return;
    }
    // Each sum a variable of its own, so that the compiler keeps it in a
    // register (as an array, GCC keeps it in memory).
    Floats peak0 = {}, peak1 = {};
    Doubles sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        peak0 = larger(peak0, samples + i);
        peak1 = larger(peak1, samples + i + 4);
        addSquares(samples + i, &sum0, &sum1);
        addSquares(samples + i + 4, &sum2, &sum3);
    }
    const Doubles sums[4] = {sum0, sum1, sum2, sum3};
    float peak = 0;
    double sum = 0;
    for (int k = 0; k < 4; k++) {
        peak = peak0[k] > peak ? peak0[k] : peak;
        peak = peak1[k] > peak ? peak1[k] : peak;
        sum += sums[k][0] + sums[k][1];
    }
    addTail(samples + i, n - i, peak, sum);
    count_ += i;
}

// The samples after a vector loop, sample by sample, and that loop's own
// peak and sum: all n counted.
void Levels::addTail(const float* samples, size_t n, float peak, double sum)
{
    for (size_t i = 0; i < n; i++) {
        const float x = samples[i];
        const float a = std::fabs(x);
        peak = a > peak ? a : peak;
        sum += (double)x * (double)x;
    }
    peak_ = peak > peak_ ? peak : peak_;
    sumOfSquares_ += sum;
    count_ += n;
}

float peakOf(const float* samples, size_t n)
{
    constexpr size_t lanes = 8;
    float peaks[lanes] = {};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (size_t k = 0; k < lanes; k++) {
            const float a = std::fabs(samples[i + k]);
            peaks[k] = a > peaks[k] ? a : peaks[k];
        }
    for (; i < n; i++) {
        const float a = std::fabs(samples[i]);
        peaks[0] = a > peaks[0] ? a : peaks[0];
    }
    float peak = 0;
    for (float p : peaks)
        peak = p > peak ? p : peak;
    return peak;
}

void Levels::add(float peak, double sumOfSquares, size_t n)
{
    peak_ = peak > peak_ ? peak : peak_;
    sumOfSquares_ += sumOfSquares;
    count_ += n;
}

void Levels::merge(const Levels& other)
{
    peak_ = other.peak_ > peak_ ? other.peak_ : peak_;
    sumOfSquares_ += other.sumOfSquares_;
    count_ += other.count_;
}

// 0 before any sample has been added, instead of 0 divided by 0.
double Levels::rms() const { return count_ ? std::sqrt(sumOfSquares_ / (double)count_) : 0.0; }

double Levels::dBFS(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

void Levels::format(double linear, char* out, size_t size)
{
    if (linear > 0)
        std::snprintf(out, size, "%.2f dBFS", dBFS(linear));
    else
        std::snprintf(out, size, "-inf dBFS");
}

}  // namespace renderer
