// SPDX-License-Identifier: MIT
// Level measurement in double precision, so long files sum without drift.
#include "levels.h"

#include <cmath>
#include <cstdio>

namespace renderer {

void Levels::add(const float* samples, size_t n) { add(samples, n, 1); }

// Comparisons, not std::fmax (a library call per sample), so the loop
// vectorises; a NaN is passed over as fmax passes it over. The squares
// are summed in eight lanes for the same reason: the order of a sum is
// free here (only the rounding of the last bits of the RMS depends on it).
void Levels::add(const float* samples, size_t n, size_t stride)
{
    float peak = (float)peak_;
    constexpr size_t lanes = 8;
    double sums[lanes] = {};
    size_t i = 0;
    if (stride == 1)
        for (; i + lanes <= n; i += lanes)
            for (size_t k = 0; k < lanes; k++) {
                const float x = samples[i + k];
                const float a = std::fabs(x);
                peak = a > peak ? a : peak;
                sums[k] += (double)x * (double)x;
            }
    for (; i < n; i++) {
        const float x = samples[i * stride];
        const float a = std::fabs(x);
        peak = a > peak ? a : peak;
        sums[0] += (double)x * (double)x;
    }
    double sum = 0;
    for (double s : sums)
        sum += s;
    peak_ = peak;
    sumOfSquares_ += sum;
    count_ += n;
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
