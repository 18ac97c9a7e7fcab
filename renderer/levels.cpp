// SPDX-License-Identifier: MIT
// Level measurement in double precision, so long files sum without drift.
#include "levels.h"

#include <cmath>
#include <cstdio>

namespace renderer {

void Levels::add(const float* samples, size_t n) { add(samples, n, 1); }

// Comparisons, not std::fmax (a library call per sample), in eight
// lanes so that the loop vectorises; a NaN is passed over as fmax passes
// it over. The order of the sum of squares is free here: only the last
// bits of the RMS depend on it.
void Levels::add(const float* samples, size_t n, size_t stride)
{
    constexpr size_t lanes = 8;
    float peaks[lanes] = {};
    double sums[lanes] = {};
    size_t i = 0;
    if (stride == 1)
        for (; i + lanes <= n; i += lanes)
            for (size_t k = 0; k < lanes; k++) {
                const float x = samples[i + k];
                const float a = std::fabs(x);
                peaks[k] = a > peaks[k] ? a : peaks[k];
                sums[k] += (double)x * (double)x;
            }
    for (; i < n; i++) {
        const float x = samples[i * stride];
        const float a = std::fabs(x);
        peaks[0] = a > peaks[0] ? a : peaks[0];
        sums[0] += (double)x * (double)x;
    }
    double sum = 0;
    for (size_t k = 0; k < lanes; k++) {
        peak_ = peaks[k] > peak_ ? peaks[k] : peak_;
        sum += sums[k];
    }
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
