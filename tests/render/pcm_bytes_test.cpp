// SPDX-License-Identifier: MIT
// The renderer's own PCM conversions against libsndfile's float and int
// interfaces, which they stand in for: every 16- and 24-bit code, and a
// spread of 32-bit ones, in each byte order, read as floats and written
// from integers, give the same floats and the same file bytes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcm_bytes.h"
#include "tool_run.h"

namespace {

using namespace renderer;

constexpr sf_count_t piece = 1 << 20;  // frames a call, as a render's chunks

// The left-justified integers of a file's codes: every one for 16 and 24
// bits, for 32 bits the extremes and 2^20 values strewn over the range.
std::vector<int32_t> everyCode(int bits)
{
    std::vector<int32_t> codes;
    const int64_t count = bits == 32 ? 1 << 20 : int64_t(1) << bits;
    for (int64_t i = 0; i < count; i++)
        codes.push_back(bits == 32 ? (int32_t)(uint32_t)(i * 0x9E3779B9u)
                                   : (int32_t)(uint32_t)(i << (32 - bits)));
    for (int32_t edge : {INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 0, 1, 0x7FFFFF80, -0x7FFFFF80})
        if (bits == 32)
            codes.push_back(edge);
    return codes;
}

// Writes codes to path through libsndfile's int interface, or through
// writePcmIntegers; the file's bytes.
std::string writeCodes(const std::string& path, int format, const std::vector<int32_t>& codes, bool own)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    const PcmBytes pcm = pcmBytesOf(f, info);
    EXPECT_NE(pcm.width, 0);
    std::vector<unsigned char> bytes;
    for (sf_count_t at = 0; at < (sf_count_t)codes.size(); at += piece) {
        const sf_count_t n = std::min<sf_count_t>(piece, (sf_count_t)codes.size() - at);
        EXPECT_EQ(own ? writePcmIntegers(f, pcm, codes.data() + at, n, &bytes)
                      : sf_writef_int(f, codes.data() + at, n),
                  n);
    }
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file read as floats through libsndfile's float interface, or
// through readPcmFloats.
std::vector<float> readFloats(const std::string& path, bool own)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    const PcmBytes pcm = pcmBytesOf(f, info);
    EXPECT_NE(pcm.width, 0);
    std::vector<float> floats(info.frames + piece);
    std::vector<unsigned char> bytes;
    sf_count_t done = 0;
    for (sf_count_t n; (n = own ? readPcmFloats(f, pcm, floats.data() + done, piece, &bytes)
                                : sf_readf_float(f, floats.data() + done, piece)) > 0;)
        done += n;
    sf_close(f);
    EXPECT_EQ(done, info.frames);
    floats.resize(done);
    return floats;
}

TEST(PcmBytes, EveryCodeReadsAndWritesAsThroughLibsndfile)
{
    const std::string dir = rendertest::scratchFolder("pcm-bytes");
    for (int type : {SF_FORMAT_WAV, SF_FORMAT_AIFF})
        for (int bits : {16, 24, 32}) {
            SCOPED_TRACE((type == SF_FORMAT_WAV ? "WAV " : "AIFF ") + std::to_string(bits));
            const int format = type |
                (bits == 16       ? SF_FORMAT_PCM_16
                     : bits == 24 ? SF_FORMAT_PCM_24
                                  : SF_FORMAT_PCM_32);
            const std::vector<int32_t> codes = everyCode(bits);
            const std::string theirs = writeCodes(dir + "/theirs", format, codes, false);
            EXPECT_TRUE(theirs == writeCodes(dir + "/ours", format, codes, true));
            const std::vector<float> expected = readFloats(dir + "/theirs", false),
                                     got = readFloats(dir + "/theirs", true);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0);
        }
}

// Frames taken to or put from one run per channel (as a render with its
// own reader and writer moves them) give the same floats and bytes as the
// interleaved conversions, for each width and byte order.
TEST(PcmBytes, ChannelRunsConvertAsInterleavedFrames)
{
    constexpr int channels = 3, frames = 1001, stride = 1024;
    for (int width : {2, 3, 4})
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (swap ? " swapped" : ""));
            const PcmBytes pcm = {width, swap, channels};
            std::vector<unsigned char> bytes((size_t)frames * channels * width);
            for (size_t i = 0; i < bytes.size(); i++)
                bytes[i] = (unsigned char)((i * 0x9E3779B9u) >> 13);
            std::vector<float> interleaved((size_t)frames * channels), runs((size_t)stride * channels);
            pcmToFloats(bytes.data(), interleaved.data(), interleaved.size(), pcm);
            pcmToPlanar(bytes.data(), runs.data(), frames, stride, pcm);
            std::vector<int32_t> codes(interleaved.size()), codeRuns(runs.size());
            for (int i = 0; i < frames; i++)
                for (int c = 0; c < channels; c++) {
                    const size_t at = (size_t)i * channels + c;
                    EXPECT_EQ(std::memcmp(&runs[(size_t)c * stride + i], &interleaved[at], sizeof(float)), 0);
                    codes[at] = codeRuns[(size_t)c * stride + i] = (int32_t)(at * 0x9E3779B9u);
                }
            std::vector<unsigned char> expected(bytes.size()), got(bytes.size());
            integersToPcm(codes.data(), expected.data(), codes.size(), pcm);
            planarToPcm(codeRuns.data(), stride, got.data(), frames, pcm);
            EXPECT_TRUE(got == expected);
        }
}

}  // namespace
