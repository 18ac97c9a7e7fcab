// SPDX-License-Identifier: MIT
// Each function carries the target itself (rather than the file being
// built for AVX2), so that nothing the compiler shares with the rest of
// the program, such as inline functions of the headers, needs AVX2.
#include "avx2_passes.h"

#if RENDERER_AVX2

#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace renderer::avx2 {

namespace {

// Byte shuffles between PCM samples of W bytes and 32-bit words holding
// them left-justified, one per 128-bit lane of four samples. toWords: the
// lanes are loaded from the first and the last 16 of 8 samples' 8W
// bytes; toBytes packs each lane's samples into its first 4W bytes.
struct Layout {
    alignas(32) unsigned char toWords[32];
    alignas(16) unsigned char toBytes[16];
    alignas(32) int packLanes[8];
};

constexpr Layout layoutOf(int w, bool big)
{
    Layout l{};
    for (int lane = 0; lane < 2; lane++)
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 4; j++) {
                const int from = lane ? 16 - 4 * w : 0, s = j - (4 - w);  // s: 0 the least significant
                l.toWords[16 * lane + 4 * k + j] =
                    (unsigned char)(s < 0 ? 0x80 : from + w * k + (big ? w - 1 - s : s));
            }
    for (int p = 0; p < 16; p++) {
        const int k = p / w, t = p % w;  // byte t of sample k, in the file's order
        l.toBytes[p] = (unsigned char)(p >= 4 * w ? 0x80 : big ? 4 * k + 3 - t : 4 * k + 4 - w + t);
    }
    for (int i = 0; i < 8; i++)
        l.packLanes[i] = i < w ? i : i < 2 * w ? 4 + i - w : 0;
    return l;
}

constexpr Layout layouts[3][2] = {{layoutOf(2, false), layoutOf(2, true)},
                                  {layoutOf(3, false), layoutOf(3, true)},
                                  {layoutOf(4, false), layoutOf(4, true)}};

AVX2 inline __m256 magnitude(__m256 x)
{
    return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}

// The squares of 8 samples in double, added to two sums of four.
AVX2 inline void addSquares(__m256 x, __m256d* low, __m256d* high)
{
    const __m256d a = _mm256_cvtps_pd(_mm256_castps256_ps128(x)),
                  b = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
    *low = _mm256_add_pd(*low, _mm256_mul_pd(a, a));
    *high = _mm256_add_pd(*high, _mm256_mul_pd(b, b));
}

// Peaks and squares of integers of up to 24 bits, the squares summed
// exactly in 64 bits (at most 2^15 of them a lane) and then in double.
class IntegerLevels {
public:
    AVX2 IntegerLevels()
        : peak_(_mm256_setzero_si256())
        , squares_(_mm256_setzero_si256())
    {
    }
    AVX2 void add(__m256i v)
    {
        peak_ = _mm256_max_epi32(peak_, _mm256_abs_epi32(v));
        const __m256i odd = _mm256_srli_epi64(v, 32);
        squares_ = _mm256_add_epi64(squares_, _mm256_mul_epi32(v, v));
        squares_ = _mm256_add_epi64(squares_, _mm256_mul_epi32(odd, odd));
    }
    static constexpr size_t steps = 1 << 14;  // adds between flushes
    AVX2 void flush()
    {
        alignas(32) int64_t lanes[4];
        _mm256_store_si256((__m256i*)lanes, squares_);
        sum_ += (double)((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
        squares_ = _mm256_setzero_si256();
    }
    // The levels of the integers times unit (a power of two) into *m.
    AVX2 void finish(float unit, Measured* m)
    {
        flush();
        alignas(32) int32_t peaks[8];
        _mm256_store_si256((__m256i*)peaks, peak_);
        int32_t largest = 0;
        for (int32_t lane : peaks)
            largest = lane > largest ? lane : largest;
        const float p = (float)largest * unit;
        m->peak = p > m->peak ? p : m->peak;
        m->sumOfSquares += sum_ * ((double)unit * unit);
    }

private:
    __m256i peak_, squares_;
    double sum_ = 0;
};

bool& inUse()
{
    static bool on = __builtin_cpu_supports("avx2");
    return on;
}

}  // namespace

bool available() { return inUse(); }

void useForTesting(bool on) { inUse() = on && __builtin_cpu_supports("avx2"); }

// max(a, peak) is a > peak ? a : peak, lane by lane: a NaN passed over.
AVX2 size_t addLevels(const float* samples, size_t n, float* peak, double* sumOfSquares)
{
    __m256 peak0 = _mm256_setzero_ps(), peak1 = peak0;
    __m256d sum0 = _mm256_setzero_pd(), sum1 = sum0, sum2 = sum0, sum3 = sum0;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 x = _mm256_loadu_ps(samples + i), y = _mm256_loadu_ps(samples + i + 8);
        peak0 = _mm256_max_ps(magnitude(x), peak0);
        peak1 = _mm256_max_ps(magnitude(y), peak1);
        addSquares(x, &sum0, &sum1);
        addSquares(y, &sum2, &sum3);
    }
    alignas(32) float peaks[8];
    alignas(32) double sums[4];
    _mm256_store_ps(peaks, _mm256_max_ps(peak0, peak1));
    _mm256_store_pd(sums, _mm256_add_pd(_mm256_add_pd(sum0, sum1), _mm256_add_pd(sum2, sum3)));
    for (float lane : peaks)
        *peak = lane > *peak ? lane : *peak;
    *sumOfSquares += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return i;
}

AVX2 size_t anyNotBelow(const float* samples, size_t n, float limit, bool* found)
{
    const __m256 below = _mm256_set1_ps(limit);
    __m256 large = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 x = magnitude(_mm256_loadu_ps(samples + i)),
                     y = magnitude(_mm256_loadu_ps(samples + i + 8));
        large = _mm256_or_ps(large, _mm256_cmp_ps(x, below, _CMP_NLT_UQ));
        large = _mm256_or_ps(large, _mm256_cmp_ps(y, below, _CMP_NLT_UQ));
    }
    *found = _mm256_movemask_ps(large) != 0;
    return i;
}

// In float, x * steps is exact (steps is a power of two) and so is its
// conversion, rounded to nearest, to an int32; integer / steps rounded
// once to float is the double quotient rounded to float. The sign of x
// goes back on: a level rounded to zero keeps the sign of -0.
AVX2 size_t roundInRange(float* samples, int32_t* out, size_t n, float steps, int shift)
{
    const __m256 scale = _mm256_set1_ps(steps), inverse = _mm256_set1_ps(1.0f / steps);
    const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
    const __m128i by = _mm_cvtsi32_si128(shift);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(samples + i);
        const __m256i r = _mm256_cvtps_epi32(_mm256_mul_ps(x, scale));
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_sll_epi32(r, by));
        const __m256 level = _mm256_mul_ps(_mm256_cvtepi32_ps(r), inverse);
        _mm256_storeu_ps(samples + i, _mm256_or_ps(level, _mm256_and_ps(x, sign)));
    }
    return i;
}

// To 24 bits, a level is its integer / steps exactly, so that its peak and
// square are the integer's scaled by powers of two: taken in integers,
// without the conversions of the levels to floats and doubles.
AVX2 size_t roundAndMeasureInIntegers(const float* samples, int32_t* out, size_t n, const Rounding& rounding,
                                      Measured* m)
{
    const __m256 below = _mm256_set1_ps(rounding.limit), scale = _mm256_set1_ps(rounding.steps);
    const __m128i by = _mm_cvtsi32_si128(rounding.shift);
    __m256 large = _mm256_setzero_ps();
    IntegerLevels levels;
    size_t i = 0;
    for (size_t step = 1; i + 8 <= n; i += 8, step++) {
        const __m256 x = _mm256_loadu_ps(samples + i);
        large = _mm256_or_ps(large, _mm256_cmp_ps(magnitude(x), below, _CMP_NLT_UQ));
        const __m256i r = _mm256_cvtps_epi32(_mm256_mul_ps(x, scale));
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_sll_epi32(r, by));
        levels.add(r);
        if (step % IntegerLevels::steps == 0)
            levels.flush();
    }
    levels.finish(1.0f / rounding.steps, m);
    m->outOfRange = m->outOfRange || _mm256_movemask_ps(large) != 0;
    return i;
}

// roundInRange's arithmetic, the levels as Levels::add takes them.
AVX2 size_t roundAndMeasure(const float* samples, int32_t* out, size_t n, const Rounding& rounding,
                            Measured* m)
{
    if (rounding.steps <= 0x1p23f)
        return roundAndMeasureInIntegers(samples, out, n, rounding, m);
    const __m256 below = _mm256_set1_ps(rounding.limit);
    const __m256 scale = _mm256_set1_ps(rounding.steps), inverse = _mm256_set1_ps(1.0f / rounding.steps);
    const __m128i by = _mm_cvtsi32_si128(rounding.shift);
    __m256 large = _mm256_setzero_ps(), peak = large;
    __m256d sum0 = _mm256_setzero_pd(), sum1 = sum0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(samples + i);
        large = _mm256_or_ps(large, _mm256_cmp_ps(magnitude(x), below, _CMP_NLT_UQ));
        const __m256i r = _mm256_cvtps_epi32(_mm256_mul_ps(x, scale));
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_sll_epi32(r, by));
        const __m256 level = _mm256_mul_ps(_mm256_cvtepi32_ps(r), inverse);
        peak = _mm256_max_ps(magnitude(level), peak);
        addSquares(level, &sum0, &sum1);
    }
    alignas(32) float peaks[8];
    alignas(32) double sums[4];
    _mm256_store_ps(peaks, peak);
    _mm256_store_pd(sums, _mm256_add_pd(sum0, sum1));
    for (float lane : peaks)
        m->peak = lane > m->peak ? lane : m->peak;
    m->sumOfSquares += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    m->outOfRange = m->outOfRange || _mm256_movemask_ps(large) != 0;
    return i;
}

// The words' floats are int32 / 2^31 in float: one rounding (none for
// 16 and 24 bits), then a power of two.
AVX2 size_t pcmToFloats(const unsigned char* in, float* out, size_t n, int width, bool big)
{
    if (width < 2 || width > 4)
        return 0;
    const Layout& l = layouts[width - 2][big];
    const __m256i shuffle = _mm256_load_si256((const __m256i*)l.toWords);
    const __m256 unit = _mm256_set1_ps(1.0f / 0x80000000);
    const size_t frame = 8 * (size_t)width, last = frame - 16;
    size_t i = 0;
    for (; i + 8 <= n; i += 8, in += frame) {
        const __m256i bytes = _mm256_loadu2_m128i((const __m128i*)(in + last), (const __m128i*)in);
        const __m256i words = _mm256_shuffle_epi8(bytes, shuffle);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(words), unit));
    }
    return i;
}

// As there, a float being the sample's value (its word shifted right)
// times a power of two, exactly.
AVX2 size_t pcmToFloatsMeasured(const unsigned char* in, float* out, size_t n, int width, bool big,
                                Measured* m)
{
    if (width < 2 || width > 3)
        return 0;
    const Layout& l = layouts[width - 2][big];
    const __m256i shuffle = _mm256_load_si256((const __m256i*)l.toWords);
    const __m256 unit = _mm256_set1_ps(1.0f / 0x80000000);
    const __m128i by = _mm_cvtsi32_si128(32 - 8 * width);
    const size_t frame = 8 * (size_t)width, last = frame - 16;
    IntegerLevels levels;
    size_t i = 0;
    for (size_t step = 1; i + 8 <= n; i += 8, in += frame, step++) {
        const __m256i bytes = _mm256_loadu2_m128i((const __m128i*)(in + last), (const __m128i*)in);
        const __m256i words = _mm256_shuffle_epi8(bytes, shuffle);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(words), unit));
        levels.add(_mm256_sra_epi32(words, by));
        if (step % IntegerLevels::steps == 0)
            levels.flush();
    }
    levels.finish(1.0f / (float)(1 << (8 * width - 1)), m);
    return i;
}

AVX2 size_t integersToPcm(const int32_t* in, unsigned char* out, size_t n, int width, bool big)
{
    if (width < 2 || width > 4)
        return 0;
    const Layout& l = layouts[width - 2][big];
    const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i*)l.toBytes));
    const __m256i pack = _mm256_load_si256((const __m256i*)l.packLanes);
    const size_t frame = 8 * (size_t)width;
    size_t i = 0;
    for (; i + 8 <= n; i += 8, out += frame) {
        const __m256i words = _mm256_loadu_si256((const __m256i*)(in + i));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, shuffle), pack);
        if (width == 4) {
            _mm256_storeu_si256((__m256i*)out, bytes);
            continue;
        }
        _mm_storeu_si128((__m128i*)out, _mm256_castsi256_si128(bytes));
        if (width == 3)
            _mm_storel_epi64((__m128i*)(out + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return i;
}

}  // namespace renderer::avx2

#endif
