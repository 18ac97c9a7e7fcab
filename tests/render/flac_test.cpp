// SPDX-License-Identifier: MIT
// FLAC goes between libFLAC and the tool's chunks without libsndfile: the
// tool must still write the bytes libsndfile writes of the same integers
// (to a file and to a pipe), and filter the floats libsndfile reads, of a
// damaged stream too: the same render of a float WAV of libsndfile's
// floats gives the same output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sound.h"
#include "test_constants.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

const std::string fx = testhost::fxModule.bundle;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What libsndfile writes of a WAV's integers as FLAC of its depth.
std::string libsndfileFlac(const std::string& in, const std::string& out)
{
    SF_INFO info{};
    SNDFILE* from = sf_open(in.c_str(), SFM_READ, &info);
    EXPECT_NE(from, nullptr) << in;
    std::vector<int> samples((size_t)info.frames * info.channels);
    EXPECT_EQ(sf_readf_int(from, samples.data(), info.frames), info.frames);
    sf_close(from);
    SF_INFO write{};
    write.samplerate = info.samplerate;
    write.channels = info.channels;
    const int depth = info.format & SF_FORMAT_SUBMASK;  // 8-bit WAV is unsigned
    write.format = SF_FORMAT_FLAC | (depth == SF_FORMAT_PCM_U8 ? SF_FORMAT_PCM_S8 : depth);
    SNDFILE* to = sf_open(out.c_str(), SFM_WRITE, &write);
    EXPECT_NE(to, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_int(to, samples.data(), info.frames), info.frames);
    EXPECT_EQ(sf_close(to), 0);
    return bytesOf(out);
}

void expectSameBytes(const std::string& tool, const std::string& libsndfile)
{
    size_t at = 0;
    while (at < tool.size() && at < libsndfile.size() && tool[at] == libsndfile[at])
        at++;
    EXPECT_TRUE(tool == libsndfile) << "the tool wrote " << tool.size() << " bytes, libsndfile "
                                    << libsndfile.size() << ", the first difference at byte " << at;
}

// On a pipe the encoder cannot go back to STREAMINFO: the stream is the
// file's frames, its STREAMINFO the file's but for the frame sizes and the
// MD5 (unknown: zero), the length given from the start. (libsndfile's pipe
// "seeks" back and writes those fields after the last frame, where every
// reader finds a lost sync.)
void expectStreamOfTheFile(const std::string& stream, const std::string& file)
{
    // STREAMINFO after "fLaC" and its block header: block sizes, frame
    // sizes, then rate, channels, depth and length, then the MD5.
    const size_t info = 8, frameSizes = 4, rateToLength = 10, md5 = 18, end = 34;
    ASSERT_GT(file.size(), info + end);
    ASSERT_EQ(stream.size(), file.size());
    expectSameBytes(stream.substr(0, info + frameSizes), file.substr(0, info + frameSizes));
    expectSameBytes(stream.substr(info + rateToLength, md5 - rateToLength),
                    file.substr(info + rateToLength, md5 - rateToLength));
    EXPECT_EQ(stream.substr(info + md5, end - md5), std::string(end - md5, '\0'));
    expectSameBytes(stream.substr(info + end), file.substr(info + end));
}

struct FlacCase {
    const char* name;
    int channels, depth;  // depth: libsndfile's PCM subformat
    const char* bits;
    size_t frames;  // not all whole FLAC blocks of 4096
};

const FlacCase flacCases[] = {
    {"mono16", 1, SF_FORMAT_PCM_16, "16", 4097},
    {"stereo24", 2, SF_FORMAT_PCM_24, "24", 9000},
    {"six8", 6, SF_FORMAT_PCM_S8, "8", 3001},
};

Sound flacInput(const FlacCase& c)
{
    std::vector<std::vector<float>> channels;
    for (int ch = 0; ch < c.channels; ch++)
        channels.push_back(testSignal(c.frames, 11 + ch));
    return interleave(channels, 44100, SF_FORMAT_FLAC | c.depth);
}

// The integers the tool writes as FLAC are those it writes as WAV; on a
// pipe, as a stream.
TEST(Flac, WritesTheBytesLibsndfileWritesToAFileAndAPipe)
{
    for (const FlacCase& c : flacCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratchFolder(std::string("flac-bytes-") + c.name), in = dir + "/in.flac";
        writeSound(in, flacInput(c));
        for (const char* threads : {"1", "4"}) {
            const std::vector<std::string> render = {"--plugin", fx,          "-q", "-j",
                                                     threads,    "--lowpass", "2k", in};
            std::vector<std::string> wav = render, flac = render;
            wav.insert(wav.end(), {"-b", c.bits, dir + "/out.wav"});
            flac.push_back(dir + "/out.flac");
            ToolResult r = runTool(wav);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            r = runTool(flac);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            expectSameBytes(bytesOf(dir + "/out.flac"), libsndfileFlac(dir + "/out.wav", dir + "/ref.flac"));
            r = runShell("\"$TOOL\" --plugin '" + fx + "' -q --lowpass 2k -j " + threads + " '" + in +
                         "' - | cat > '" + dir + "/piped.flac'");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            expectStreamOfTheFile(bytesOf(dir + "/piped.flac"), bytesOf(dir + "/out.flac"));
            if (have("sox")) {
                r = runShell("sox -V2 '" + dir + "/piped.flac' -n && soxi -s '" + dir + "/piped.flac'");
                EXPECT_EQ(r.err, "") << "sox warns";
                EXPECT_EQ(r.out, std::to_string(c.frames) + "\n");
            }
        }
    }
}

// libsndfile's floats of path, read in chunks of 4096 frames, as a float WAV.
void writeLibsndfileFloats(const std::string& path, const std::string& wav)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << path;
    Sound s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    std::vector<float> chunk((size_t)4096 * info.channels);
    for (sf_count_t n; (n = sf_readf_float(f, chunk.data(), 4096)) > 0;)
        s.samples.insert(s.samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
    sf_close(f);
    writeSound(wav, s);
}

// Ten zero bytes between the metadata blocks and the first frame.
std::string withGapBeforeFirstFrame(const std::string& flac)
{
    size_t at = 4;  // "fLaC", then blocks of a 4-byte header (last flag, type, length)
    bool last = false;
    while (!last && at + 4 <= flac.size()) {
        const auto byte = [&](size_t i) { return (size_t)(unsigned char)flac[at + i]; };
        last = byte(0) & 0x80;
        at += 4 + (byte(1) << 16 | byte(2) << 8 | byte(3));
    }
    return flac.substr(0, at) + std::string(10, '\0') + flac.substr(at);
}

// The tool's render of in and of a float WAV of libsndfile's floats of in
// are the same samples; r is the render of in.
void expectRendersLibsndfileFloats(const std::string& dir, const std::string& in, ToolResult* r)
{
    writeLibsndfileFloats(in, dir + "/floats.wav");
    *r = runTool({"--plugin", fx, "-q", "--lowpass", "2k", "-e", "float", in, dir + "/a.wav"});
    ASSERT_EQ(r->exitCode, 0) << r->err;
    ToolResult ref = runTool({"--plugin", fx, "-q", "--lowpass", "2k", dir + "/floats.wav", dir + "/b.wav"});
    ASSERT_EQ(ref.exitCode, 0) << ref.err;
    const std::vector<float> a = readSound(dir + "/a.wav").samples, b = readSound(dir + "/b.wav").samples;
    EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " samples";
}

TEST(Flac, FiltersTheFloatsLibsndfileReads)
{
    for (const FlacCase& c : flacCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratchFolder(std::string("flac-floats-") + c.name), in = dir + "/in.flac";
        writeSound(in, flacInput(c));
        ToolResult r;
        expectRendersLibsndfileFloats(dir, in, &r);
    }
}

// A damaged frame, bytes that are no frame before the first (lost sync,
// found again at the next frame), a stream cut short (each with the
// warning), bytes after the last frame (no warning: libsndfile leaves
// them on a pipe), the tool's own stream whole (no warning) or cut short
// (its STREAMINFO gives the length: the warning): what libsndfile reads of
// each is rendered.
TEST(Flac, DamagedStreamReadsAsLibsndfileReadsIt)
{
    const std::string dir = scratchFolder("flac-damaged"), in = dir + "/in.flac";
    writeSound(in, interleave({testSignal(30000, 5)}, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
    const std::string good = bytesOf(in);
    std::string synced = good;
    for (size_t i = 0; i < 40; i++)
        synced[synced.size() / 2 + i] = 0x55;
    ToolResult piped =
        runShell("\"$TOOL\" --plugin '" + fx + "' -q '" + in + "' - | cat > '" + dir + "/piped.flac'");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    const std::string pipedBytes = bytesOf(dir + "/piped.flac");
    const struct {
        std::string name, bytes;
        bool warns;
    } cases[] = {{"damaged.flac", synced, true},
                 {"gap.flac", withGapBeforeFirstFrame(good), true},
                 {"cut.flac", good.substr(0, good.size() * 2 / 3), true},
                 {"tail.flac", good + std::string(27, '\x2a'), false},
                 {"piped.flac", pipedBytes, false},
                 {"pipedcut.flac", pipedBytes.substr(0, pipedBytes.size() * 2 / 3), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir + "/" + c.name, c.bytes);
        ToolResult r;
        expectRendersLibsndfileFloats(dir, dir + "/" + c.name, &r);
        EXPECT_EQ(r.err.find("ends before its header says: read ") != std::string::npos, c.warns) << r.err;
    }
    // A stream whose STREAMINFO gave the input's length, which was not
    // there: the render fails rather than leave a stream that lies.
    ToolResult cut = runShell("{ \"$TOOL\" --plugin '" + fx + "' -q '" + dir +
                              "/cut.flac' - --format flac; echo $? >&2; } | cat > /dev/null");
    EXPECT_NE(cut.err.find(" of the 30000 frames its header gives\n1\n"), std::string::npos) << cut.err;
}

}  // namespace
