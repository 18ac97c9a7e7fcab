// SPDX-License-Identifier: MIT
// Peak and RMS level of a signal, in dBFS (full scale: a sample of 1.0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace renderer {

class Levels {
public:
    void add(const float* samples, size_t n);
    // Adds the levels of n samples measured elsewhere.
    void add(float peak, double sumOfSquares, size_t n);
    // Takes in another signal's levels, as if its samples had been added.
    void merge(const Levels& other);
    double peak() const { return peak_; }
    double rms() const;
    // 20 log10 of a linear level; minus infinity for 0.
    static double dBFS(double linear);
    // "-3.01 dBFS", or "-inf dBFS" for silence.
    static void format(double linear, char* out, size_t size);

private:
    void addTail(const float* samples, size_t n, float peak, double sum);
    double peak_ = 0;
    double sumOfSquares_ = 0;
    uint64_t count_ = 0;
};

// The largest magnitude of n samples (NaNs passed over).
float peakOf(const float* samples, size_t n);

}  // namespace renderer
