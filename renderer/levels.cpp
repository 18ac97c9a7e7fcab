// SPDX-License-Identifier: MIT
// Level measurement in double precision, so long files sum without drift.
#include "levels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace renderer {

namespace {

// Eight samples a step in vectors of the compilers' own (SSE on x86-64,
// NEON on ARM), their values kept in registers: the peak by comparison
// (a NaN is passed over, as std::fmax passes it over), the squares
// summed in double in four pairs of lanes.
using Floats = float __attribute__((vector_size(16)));
using Masks = int __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using Doubles = double __attribute__((vector_size(16)));

Doubles squares(const float* at)
{
    FloatPair x;
    std::memcpy(&x, at, sizeof x);
    const Doubles d = __builtin_convertvector(x, Doubles);
    return d * d;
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
    Floats peaks[2] = {};
    Doubles sums[4] = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        peaks[0] = larger(peaks[0], samples + i);
        peaks[1] = larger(peaks[1], samples + i + 4);
        for (int k = 0; k < 4; k++)
            sums[k] += squares(samples + i + 2 * k);
    }
    float peak = 0;
    double sum = 0;
    for (int k = 0; k < 4; k++) {
        peak = peaks[0][k] > peak ? peaks[0][k] : peak;
        peak = peaks[1][k] > peak ? peaks[1][k] : peak;
        sum += sums[k][0] + sums[k][1];
    }
    for (; i < n; i++) {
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

void Levels::merge(const Levels& other)
{
    peak_ = other.peak_ > peak_ ? other.peak_ : peak_;
    sumOfSquares_ += other.sumOfSquares_;
    count_ += other.count_;
}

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
