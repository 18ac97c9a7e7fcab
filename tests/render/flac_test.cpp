// SPDX-License-Identifier: MIT
// FLAC goes between libFLAC and the tool's chunks without libsndfile: the
// tool must still write the bytes libsndfile writes of the same integers
// (to a file and to a pipe), and filter the floats libsndfile reads, of a
// damaged stream too: the same render of a float WAV of libsndfile's
// floats gives the same output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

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

// What libsndfile writes of a WAV's integers as FLAC of its depth: into a
// file, or into a pipe (as the tool writes standard output).
std::string libsndfileFlac(const std::string& in, const std::string& out, bool toPipe)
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
    int ends[2] = {-1, -1};
    std::string piped;
    std::thread reader;
    SNDFILE* to = nullptr;
    if (toPipe) {
        EXPECT_EQ(pipe(ends), 0);
        reader = std::thread([&] {
            char chunk[4096];
            for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;)
                piped.append(chunk, (size_t)n);
        });
        to = sf_open_fd(ends[1], SFM_WRITE, &write, SF_TRUE);
    } else {
        to = sf_open(out.c_str(), SFM_WRITE, &write);
    }
    EXPECT_NE(to, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_int(to, samples.data(), info.frames), info.frames);
    EXPECT_EQ(sf_close(to), 0);
    if (!toPipe)
        return bytesOf(out);
    reader.join();
    close(ends[0]);
    return piped;
}

void expectSameBytes(const std::string& tool, const std::string& libsndfile)
{
    size_t at = 0;
    while (at < tool.size() && at < libsndfile.size() && tool[at] == libsndfile[at])
        at++;
    EXPECT_TRUE(tool == libsndfile) << "the tool wrote " << tool.size() << " bytes, libsndfile "
                                    << libsndfile.size() << ", the first difference at byte " << at;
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

// The integers the tool writes as FLAC are those it writes as WAV.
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
            expectSameBytes(bytesOf(dir + "/out.flac"),
                            libsndfileFlac(dir + "/out.wav", dir + "/ref.flac", false));
            r = runShell("\"$TOOL\" --plugin '" + fx + "' -q --lowpass 2k -j " + threads + " '" + in +
                         "' - | cat > '" + dir + "/piped.flac'");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // libsndfile's pipe "seeks" back and writes STREAMINFO's final
            // fields (27 bytes) after the last frame, where every reader
            // finds a lost sync: the tool's stream ends with that frame.
            const std::string stream = libsndfileFlac(dir + "/out.wav", "", true);
            ASSERT_GT(stream.size(), 27u);
            expectSameBytes(bytesOf(dir + "/piped.flac"), stream.substr(0, stream.size() - 27));
            if (have("sox")) {
                r = runShell("sox -V2 '" + dir + "/piped.flac' -n");
                EXPECT_EQ(r.err, "") << "sox warns";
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
// warning), and bytes after the last frame (as earlier versions of the
// tool left on a pipe), the tool's stream of unknown length whole or cut
// short (no warning): what libsndfile reads of each is rendered.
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
                 {"pipedcut.flac", pipedBytes.substr(0, pipedBytes.size() * 2 / 3), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir + "/" + c.name, c.bytes);
        ToolResult r;
        expectRendersLibsndfileFloats(dir, dir + "/" + c.name, &r);
        EXPECT_EQ(r.err.find("ends before its header says: read ") != std::string::npos, c.warns) << r.err;
    }
}

}  // namespace
