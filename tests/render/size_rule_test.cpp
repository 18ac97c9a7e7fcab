// SPDX-License-Identifier: MIT
// The size rule for files past 4 GiB, through its own function (a render
// that large would take minutes): WAV becomes RF64 where its data may not
// fit, containers without a large form are refused when the length is
// known, the others are left as they are.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "output_size.h"
#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
using renderer::fitToLength;

const std::string fx = testhost::fxModule.bundle;

constexpr long long limit = 0xFFFFFFFFLL - 65536;  // 4 GiB less the header's room

TEST(SizeRule, WavPastFourGibIsRf64AndOthersWithoutALargeFormAreRefused)
{
    struct Case {
        const char* name;
        int format, channels;
        long long frames;  // -1: not known before writing
        int expected;      // 0: refused
    };
    constexpr int pcm16 = SF_FORMAT_PCM_16, pcm24 = SF_FORMAT_PCM_24, f64 = SF_FORMAT_DOUBLE;
    const Case cases[] = {
        {"small WAV stays WAV", SF_FORMAT_WAV | pcm16, 2, 48000, SF_FORMAT_WAV | pcm16},
        {"WAV at the limit stays WAV", SF_FORMAT_WAV | pcm16, 1, limit / 2, SF_FORMAT_WAV | pcm16},
        {"WAV a frame past it", SF_FORMAT_WAV | pcm16, 1, limit / 2 + 1, SF_FORMAT_RF64 | pcm16},
        {"6 channels, an hour of 64-bit", SF_FORMAT_WAVEX | f64, 6, 3600LL * 48000, SF_FORMAT_RF64 | f64},
        {"8 channels, 350 s at 192 kHz of 64-bit", SF_FORMAT_WAV | f64, 8, 350LL * 192000,
         SF_FORMAT_RF64 | f64},
        {"float WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, limit / 8 + 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"WAV of unknown length", SF_FORMAT_WAVEX | pcm24, 2, -1, SF_FORMAT_RF64 | pcm24},
        {"u-law WAV", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, limit + 1, SF_FORMAT_RF64 | SF_FORMAT_ULAW},
        {"small AIFF", SF_FORMAT_AIFF | pcm24, 2, 48000, SF_FORMAT_AIFF | pcm24},
        {"AIFF past the limit", SF_FORMAT_AIFF | pcm24, 6, 7200LL * 48000, 0},
        {"AU past the limit", SF_FORMAT_AU | SF_FORMAT_FLOAT, 1, limit / 4 + 1, 0},
        {"AIFF of unknown length: stopped while written", SF_FORMAT_AIFF | pcm16, 1, -1,
         SF_FORMAT_AIFF | pcm16},
        {"FLAC has no such limit", SF_FORMAT_FLAC | pcm24, 8, 1LL << 33, SF_FORMAT_FLAC | pcm24},
        {"W64", SF_FORMAT_W64 | f64, 8, 1LL << 33, SF_FORMAT_W64 | f64},
        {"CAF", SF_FORMAT_CAF | f64, 8, 1LL << 33, SF_FORMAT_CAF | f64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int format = c.format;
        std::string error;
        EXPECT_EQ(fitToLength(&format, c.channels, c.frames, &error), c.expected != 0) << error;
        if (c.expected) {
            EXPECT_EQ(format, c.expected);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("holds at most 4 GiB of samples, and this output's are "), std::string::npos)
                << error;
        }
    }
}

void put64(std::string* bytes, size_t at, long long v)
{
    for (int i = 0; i < 8; i++)
        (*bytes)[at + i] = (char)((v >> (8 * i)) & 0xFF);
}

// An RF64 input of 4.8 GB (1.2 G float frames) in a sparse file, which
// takes no room on disk: its length known before writing.
std::string sparseInput(const std::string& dir)
{
    const std::string path = dir + "/long.wav";
    writeSound(path, interleave({std::vector<float>(16, 0.0f)}, 48000, SF_FORMAT_RF64 | SF_FORMAT_FLOAT));
    std::string bytes = readText(path);
    const size_t ds64 = bytes.find("ds64"), data = bytes.find("data");
    EXPECT_EQ(ds64, 12u);
    const long long frames = 1200000000LL, size = (long long)data + 8 + frames * 4;
    put64(&bytes, ds64 + 8, size - 8);
    put64(&bytes, ds64 + 16, frames * 4);
    put64(&bytes, ds64 + 24, frames);
    bytes.resize(data + 8);
    writeText(path, bytes);
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
}

// Up to n bytes from the start of a file: the temporary file grows by
// hundreds of MB a second, and reading it whole on every look would keep
// the render going (and the disk busy) for as long as the reading takes.
std::string firstBytes(const std::string& path, size_t n)
{
    std::ifstream f(path, std::ios::binary);
    std::string bytes(n, '\0');
    f.read(bytes.data(), (std::streamsize)n);
    bytes.resize((size_t)f.gcount());
    return bytes;
}

// The same rule as a user meets it: AIFF and AU are refused before
// anything is written; a WAV file's header is RF64 from the start (seen
// in the temporary file, then the render is stopped).
TEST(SizeRule, KnownLengthPastFourGibAsTheToolWritesIt)
{
    const std::string dir = scratchFolder("past-4-gib");
    const std::string in = sparseInput(dir);
    for (const char* out : {"out.aiff", "out.au"}) {
        SCOPED_TRACE(out);
        writeText(dir + "/" + out, "an older take");
        ToolResult r = runTool({"--plugin", fx, in, dir + "/" + out});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("holds at most 4 GiB of samples, and this output's are 4.80 GB"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readText(dir + "/" + out), "an older take");
    }
    writeText(dir + "/out.wav", "an older take");
    const int pid = startTool({"-q", "--plugin", fx, in, dir + "/out.wav"}, dir + "/o.txt", dir + "/e.txt");
    std::string magic;
    for (int tries = 0; tries < 2000 && magic.size() < 4; tries++) {
        for (const std::string& name : folderEntries(dir))
            if (name.compare(0, 9, ".out.wav.") == 0)
                magic = firstBytes(dir + "/" + name, 4);
        if (magic.size() < 4)
            usleep(5000);
    }
    kill(pid, SIGTERM);
    waitTool(pid, dir + "/o.txt", dir + "/e.txt");
    EXPECT_EQ(magic, "RF64");
    EXPECT_EQ(readText(dir + "/out.wav"), "an older take");
    EXPECT_EQ(folderEntries(dir),
              (std::vector<std::string>{"e.txt", "long.wav", "o.txt", "out.aiff", "out.au", "out.wav"}));
}

}  // namespace
