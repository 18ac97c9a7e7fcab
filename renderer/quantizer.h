// SPDX-License-Identifier: MIT
// Integer output: each sample rounded to the nearest step of the format,
// optionally with TPDF dither, and clipped at full scale by our own code,
// so that what the summary reports is what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels.h"

namespace renderer {

class Quantizer {
public:
    // bits: the format's integer depth (8 to 32). dither: add triangular
    // noise of ±1 step before rounding (from a fixed seed, so a render is
    // repeatable).
    Quantizer(int bits, bool dither);
    // Quantizes n samples: the integers as libsndfile's int interface takes
    // them (the value in the top bits of an int32) into out, the level
    // written back into samples. Returns how many were clipped.
    int64_t quantize(float* samples, int32_t* out, size_t n);
    // The integers of quantize for samples that it only rounds (no
    // dither, none clips or is NaN), the levels it would write back added
    // to *levels instead, the samples left as they are. False if it would
    // do more (nothing added, out partly written): quantize then.
    bool roundMeasured(const float* samples, int32_t* out, size_t n, Levels* levels) const;
    // The largest magnitude among samples given to quantize that clipped
    // (at least that of every sample that did).
    float largestBeforeClipping() const { return largest_; }

private:
    double scale_;  // steps per full scale
    double lowest_, highest_;
    int shift_;
    bool dither_;
    uint64_t noise_ = 0x9E3779B97F4A7C15u;
    double uniform();
    void roundInRange(float* __restrict samples, int32_t* __restrict out, size_t n) const;
    float safe_ = 0;     // magnitudes below this round inside the range
    float largest_ = 0;  // of the samples that took the way that clips
};

// The integer depth of a libsndfile encoding that stores plain integers
// (PCM and the lossless codecs over them), or 0.
int integerBits(int format);

}  // namespace renderer
