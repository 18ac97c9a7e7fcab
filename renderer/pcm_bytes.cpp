// SPDX-License-Identifier: MIT
// libsndfile's conversions, which these match: a sample read as floats is
// its integer, left-justified in 32 bits, times 1/0x80000000 in float
// (exact for 16 and 24 bits, rounded once for 32); integers written are
// the top bytes of the left-justified int.
#include "pcm_bytes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "avx2_passes.h"

namespace renderer {

namespace {

// The byte of a sample that holds bits 8*(W-1-k) and up of its value
// (k = 0: the most significant), in the file's order.
template <int W, bool Big>
constexpr int byteAt(int k)
{
    return Big ? k : W - 1 - k;
}

// A sample of W bytes as an int, its top byte the int's top byte.
template <int W, bool Big>
int32_t leftJustified(const unsigned char* in)
{
    uint32_t v = 0;
    for (int k = 0; k < W; k++)
        v |= (uint32_t)in[byteAt<W, Big>(k)] << (24 - 8 * k);
    return (int32_t)v;
}

// The top W bytes of a left-justified int, as a sample.
template <int W, bool Big>
void putBytes(uint32_t v, unsigned char* out)
{
    for (int k = 0; k < W; k++)
        out[byteAt<W, Big>(k)] = (unsigned char)(v >> (24 - 8 * k));
}

constexpr bool hostIsLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A sample's four bytes from `in` on, as the file's byte order reads
// them: for 3 bytes a word whose top 24 bits are the sample.
template <bool Big>
uint32_t word(const unsigned char* in)
{
    uint32_t w;
    std::memcpy(&w, in, sizeof w);
    return Big == hostIsLittle ? __builtin_bswap32(w) : w;
}

// For 3 bytes, a sample is a word read from where it starts (its last
// sample, whose word would pass the end, byte by byte).
template <int W, bool Big>
void toFloats(const unsigned char* __restrict in, float* __restrict out, size_t n)
{
    size_t i = 0;
    if (W == 3)
        for (; i + 1 < n; i++)
            out[i] = (float)(int32_t)(Big ? word<Big>(in + 3 * i) & ~0xFFu : word<Big>(in + 3 * i) << 8) *
                (1.0f / 0x80000000);
    for (; i < n; i++)
        out[i] = (float)leftJustified<W, Big>(in + W * i) * (1.0f / 0x80000000);
}

// For 3 bytes, a word written where each sample starts, its fourth byte
// then written over by the next sample (the last one byte by byte).
template <int W, bool Big>
void fromIntegers(const int32_t* __restrict in, unsigned char* __restrict out, size_t n)
{
    size_t i = 0;
    if (W == 3)
        for (; i + 1 < n; i++) {
            const uint32_t v = (uint32_t)in[i];
            const uint32_t w = Big ? v : v >> 8;
            const uint32_t stored = Big == hostIsLittle ? __builtin_bswap32(w) : w;
            std::memcpy(out + 3 * i, &stored, sizeof stored);
        }
    for (; i < n; i++)
        putBytes<W, Big>((uint32_t)in[i], out + W * i);
}

// Frames of interleaved samples to and from one run of `stride` values
// per channel.
template <int W, bool Big>
void toPlanar(const unsigned char* __restrict in, float* __restrict out, size_t frames, size_t stride,
              int channels)
{
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            out[c * stride + i] =
                (float)leftJustified<W, Big>(in + W * (i * channels + c)) * (1.0f / 0x80000000);
}

template <int W, bool Big>
void fromPlanar(const int32_t* __restrict in, size_t stride, unsigned char* __restrict out, size_t frames,
                int channels)
{
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            putBytes<W, Big>((uint32_t)in[c * stride + i], out + W * (i * channels + c));
}

// Calls f with pcm's width and the file's byte order (big-endian or not)
// as constants, so that each layout's loop is compiled for it.
template <class F>
void byLayout(const PcmBytes& pcm, F f)
{
    using std::integral_constant;
    const bool big = pcm.swap == hostIsLittle;
    switch (pcm.width) {
    case 2:
        return big ? f(integral_constant<int, 2>{}, std::true_type{})
                   : f(integral_constant<int, 2>{}, std::false_type{});
    case 3:
        return big ? f(integral_constant<int, 3>{}, std::true_type{})
                   : f(integral_constant<int, 3>{}, std::false_type{});
    case 4:
        return big ? f(integral_constant<int, 4>{}, std::true_type{})
                   : f(integral_constant<int, 4>{}, std::false_type{});
    }
}

}  // namespace

PcmBytes pcmBytesOf(SNDFILE* file, const SF_INFO& info)
{
    PcmBytes pcm;
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_RAW: break;
    default: return pcm;
    }
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: pcm.width = 2; break;
    case SF_FORMAT_PCM_24: pcm.width = 3; break;
    case SF_FORMAT_PCM_32: pcm.width = 4; break;
    default: return pcm;
    }
    pcm.swap = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    pcm.channels = info.channels;
    return pcm;
}

void pcmToFloats(const unsigned char* in, float* out, size_t n, const PcmBytes& pcm)
{
    const bool bigEndian = pcm.swap == hostIsLittle;
    const size_t done = avx2::available() ? avx2::pcmToFloats(in, out, n, pcm.width, bigEndian) : 0;
    in += done * pcm.width;
    out += done;
    byLayout(pcm, [&](auto w, auto big) { toFloats<w, big>(in, out, n - done); });
}

void pcmToFloats(const unsigned char* in, float* out, size_t n, const PcmBytes& pcm, Levels* levels)
{
    avx2::Measured m;
    const bool bigEndian = pcm.swap == hostIsLittle;
    const size_t done =
        avx2::available() ? avx2::pcmToFloatsMeasured(in, out, n, pcm.width, bigEndian, &m) : 0;
    levels->add(m.peak, m.sumOfSquares, done);
    pcmToFloats(in + done * pcm.width, out + done, n - done, pcm);
    levels->add(out + done, n - done);
}

void integersToPcm(const int32_t* in, unsigned char* out, size_t n, const PcmBytes& pcm)
{
    const bool bigEndian = pcm.swap == hostIsLittle;
    const size_t done = avx2::available() ? avx2::integersToPcm(in, out, n, pcm.width, bigEndian) : 0;
    out += done * pcm.width;
    in += done;
    byLayout(pcm, [&](auto w, auto big) { fromIntegers<w, big>(in, out, n - done); });
}

void pcmToPlanar(const unsigned char* in, float* out, size_t frames, size_t stride, const PcmBytes& pcm)
{
    byLayout(pcm, [&](auto w, auto big) { toPlanar<w, big>(in, out, frames, stride, pcm.channels); });
}

void planarToPcm(const int32_t* in, size_t stride, unsigned char* out, size_t frames, const PcmBytes& pcm)
{
    byLayout(pcm, [&](auto w, auto big) { fromPlanar<w, big>(in, stride, out, frames, pcm.channels); });
}

// A short read (the end, or a file shorter than its header) keeps only
// whole frames, as sf_readf_float does.
sf_count_t readPcmBytes(SNDFILE* file, const PcmBytes& pcm, unsigned char* bytes, sf_count_t frames)
{
    const sf_count_t frameBytes = (sf_count_t)pcm.width * pcm.channels;
    const sf_count_t got = sf_read_raw(file, bytes, frames * frameBytes);
    return got > 0 ? got / frameBytes : 0;
}

sf_count_t writePcmBytes(SNDFILE* file, const PcmBytes& pcm, const unsigned char* bytes, sf_count_t frames)
{
    const sf_count_t frameBytes = (sf_count_t)pcm.width * pcm.channels;
    const sf_count_t put = sf_write_raw(file, bytes, frames * frameBytes);
    return put > 0 ? put / frameBytes : 0;
}

sf_count_t readPcmFloats(SNDFILE* file, const PcmBytes& pcm, float* out, sf_count_t frames,
                         std::vector<unsigned char>* bytes, Levels* levels)
{
    const size_t need = (size_t)frames * pcm.width * pcm.channels;
    if (bytes->size() < need)
        bytes->resize(need);
    const sf_count_t whole = readPcmBytes(file, pcm, bytes->data(), frames);
    if (levels)
        pcmToFloats(bytes->data(), out, (size_t)(whole * pcm.channels), pcm, levels);
    else
        pcmToFloats(bytes->data(), out, (size_t)(whole * pcm.channels), pcm);
    return whole;
}

sf_count_t writePcmIntegers(SNDFILE* file, const PcmBytes& pcm, const int32_t* in, sf_count_t frames,
                            std::vector<unsigned char>* bytes)
{
    const size_t need = (size_t)frames * pcm.width * pcm.channels;
    if (bytes->size() < need)
        bytes->resize(need);
    integersToPcm(in, bytes->data(), (size_t)(frames * pcm.channels), pcm);
    return writePcmBytes(file, pcm, bytes->data(), frames);
}

}  // namespace renderer
