// SPDX-License-Identifier: MIT
// The render's per-sample passes in AVX2, for the x86-64 processors that
// have it (asked once, at run time); the callers' own loops stay for the
// others and for every other architecture. Each does exactly its caller's
// arithmetic (the same bits: no fused multiply-add, the same rounding), on
// the leading multiple of its vector width, and returns how many samples
// it did: the caller does the rest its own way.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RENDERER_AVX2 1
#else
#define RENDERER_AVX2 0
#endif

namespace renderer::avx2 {

// A rounding's parameters: the magnitude samples must be below, the steps
// per full scale (a power of two) and the shift of the integers.
struct Rounding {
    float limit, steps;
    int shift;
};
// Levels taken on the way, added to what they hold.
struct Measured {
    float peak = 0;
    double sumOfSquares = 0;
    bool outOfRange = false;
};

#if RENDERER_AVX2
bool available();
// Tests run the callers' own loops on this processor too (false), or
// these again where it has AVX2 (true). Not while a render runs.
void useForTesting(bool on);
// The largest magnitude (NaNs passed over) into *peak, the sum of the
// squares in double added to *sumOfSquares.
size_t addLevels(const float* samples, size_t n, float* peak, double* sumOfSquares);
// Whether some sample is not a number below limit in magnitude.
size_t anyNotBelow(const float* samples, size_t n, float limit, bool* found);
// Samples that are numbers below 2^31 / steps in magnitude, rounded to
// whole steps: each integer shifted left by shift into out, its level
// (integer / steps) written back.
size_t roundInRange(float* samples, int32_t* out, size_t n, float steps, int shift);
// roundInRange's integers, for samples below rounding.limit in magnitude
// (limit * steps at most 2^31), without writing levels back: their peak
// and sum of squares taken instead, and whether some sample was not below
// the limit (the integers then not all written).
size_t roundAndMeasure(const float* samples, int32_t* out, size_t n, const Rounding& rounding, Measured* m);
// PCM of width bytes (2 to 4) to floats and from left-justified
// integers: big is the file's byte order.
size_t pcmToFloats(const unsigned char* in, float* out, size_t n, int width, bool big);
// The same for 2 and 3 bytes (else none done), the floats' peak and sum of
// squares taken on the way into *m.
size_t pcmToFloatsMeasured(const unsigned char* in, float* out, size_t n, int width, bool big, Measured* m);
size_t integersToPcm(const int32_t* in, unsigned char* out, size_t n, int width, bool big);
#else
inline bool available() { return false; }
inline void useForTesting(bool) { }
inline size_t addLevels(const float*, size_t, float*, double*) { return 0; }
inline size_t anyNotBelow(const float*, size_t, float, bool*) { return 0; }
inline size_t roundInRange(float*, int32_t*, size_t, float, int) { return 0; }
inline size_t roundAndMeasure(const float*, int32_t*, size_t, const Rounding&, Measured*) { return 0; }
inline size_t pcmToFloats(const unsigned char*, float*, size_t, int, bool) { return 0; }
inline size_t pcmToFloatsMeasured(const unsigned char*, float*, size_t, int, bool, Measured*) { return 0; }
inline size_t integersToPcm(const int32_t*, unsigned char*, size_t, int, bool) { return 0; }
#endif

}  // namespace renderer::avx2
