// SPDX-License-Identifier: MIT
// Level measurement in double precision, so long files sum without drift.
#include "levels.h"

#include <cmath>
#include <cstdio>

namespace renderer {

void Levels::add(const float* samples, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const double x = samples[i];
        peak_ = std::fmax(peak_, std::fabs(x));
        sumOfSquares_ += x * x;
    }
    count_ += n;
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
