// SPDX-License-Identifier: MIT
// The output's container and encoding as a user meets them: each file read
// back by libsndfile, ffprobe and sox (the WAV, AIFF and FLAC ones without a
// warning), the summary naming what was written, and WAV and AU to a pipe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

const std::string fx = testhost::fxModule.bundle;

// "codec_name,sample_rate,channels" of the first stream, as ffprobe says.
std::string probe(const std::string& path, const char* entries = "stream=codec_name,sample_rate,channels")
{
    ToolResult r = runShell(std::string("ffprobe -v error -select_streams a:0 -show_entries ") + entries +
                            " -of csv=p=0 '" + path + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
}

struct OutputCase {
    const char* name;
    int inFormat;
    const char* inName;
    int rate, channels;
    std::vector<std::string> options;
    const char* outName;
    int outFormat;        // as libsndfile reads it back
    const char* codec;    // as ffprobe names it
    const char* written;  // the summary's words for it
    bool soxReads;        // checked with sox: no warning (sox does not read MP3 and Opus here)
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

constexpr int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int floatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

const OutputCase outputCases[] = {
    {"mp3ToWav",
     mp3,
     "in.mp3",
     44100,
     2,
     {},
     "out.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
     "pcm_s24le",
     "WAV (WAVE_FORMAT_EXTENSIBLE), signed 24-bit PCM",
     true},
    {"mp3ToFlac",
     mp3,
     "in.mp3",
     48000,
     1,
     {},
     "out.flac",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
     "flac",
     "FLAC, signed 24-bit PCM",
     true},
    {"mp3ToAiff",
     mp3,
     "in.mp3",
     48000,
     1,
     {},
     "out.aiff",
     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
     "pcm_s24be",
     "AIFF (Apple/SGI), signed 24-bit PCM",
     true},
    {"vorbisToWav",
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     "in.ogg",
     48000,
     1,
     {},
     "out.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
     "pcm_s24le",
     "WAV (WAVE_FORMAT_EXTENSIBLE), signed 24-bit PCM",
     true},
    {"floatToFlacIs24Bit",
     floatWav,
     "in.wav",
     48000,
     1,
     {},
     "out.flac",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
     "flac",
     "FLAC, signed 24-bit PCM",
     true},
    {"floatWavStaysFloatIn18ByteForm",
     floatWav,
     "in.wav",
     48000,
     2,
     {},
     "out.wav",
     floatWav,
     "pcm_f32le",
     "WAV, 32-bit float",
     true},
    // sox 14.4 warns on every extensible float WAV (it looks for a cbSize
    // after the extension), libsndfile's own too: read back by the others.
    {"floatThreeChannelsExtensible",
     floatWav,
     "in.wav",
     48000,
     3,
     {},
     "out.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_FLOAT,
     "pcm_f32le",
     "WAV (WAVE_FORMAT_EXTENSIBLE), 32-bit float",
     false},
    {"sixteenBitThreeChannelsExtensible",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     44100,
     3,
     {},
     "out.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_16,
     "pcm_s16le",
     "WAV (WAVE_FORMAT_EXTENSIBLE), signed 16-bit PCM",
     true},
    {"flac16ToWav16",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     "in.flac",
     44100,
     2,
     {},
     "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "pcm_s16le",
     "WAV, signed 16-bit PCM",
     true},
    {"bits16",
     floatWav,
     "in.wav",
     48000,
     1,
     {"-b", "16"},
     "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "pcm_s16le",
     "WAV, signed 16-bit PCM",
     true},
    {"bits8InWavIsUnsigned",
     floatWav,
     "in.wav",
     48000,
     1,
     {"--bits=8"},
     "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
     "pcm_u8",
     "WAV, unsigned 8-bit PCM",
     true},
    {"signed32",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     1,
     {"-e", "signed-integer", "-b", "32"},
     "out.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_32,
     "pcm_s32le",
     "WAV (WAVE_FORMAT_EXTENSIBLE), signed 32-bit PCM",
     true},
    {"double",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     1,
     {"-e", "float", "-b", "64"},
     "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
     "pcm_f64le",
     "WAV, 64-bit float",
     true},
    {"uLaw",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     8000,
     1,
     {"--encoding", "u-law"},
     "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_ULAW,
     "pcm_mulaw",
     "WAV, u-law",
     true},
    {"floatAiff",
     floatWav,
     "in.wav",
     48000,
     1,
     {"-b", "24"},
     "out.aif",
     SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
     "pcm_s24be",
     "AIFF (Apple/SGI), signed 24-bit PCM",
     true},
    {"pcmToMp3",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     1,
     {},
     "out.mp3",
     mp3,
     "mp3",
     "MP3 (MPEG Layer III), 1 channel",
     false},
    {"pcmToM1a",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     1,
     {},
     "out.m1a",
     mp3,
     "mp3",
     "MP3 (MPEG Layer III)",
     false},
    {"mp3ByFormat",
     floatWav,
     "in.wav",
     22050,
     2,
     {"--format", "mp3"},
     "out",
     mp3,
     "mp3",
     "MP3 (MPEG Layer III)",
     false},
    {"pcmToOpus",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     2,
     {},
     "out.opus",
     SF_FORMAT_OGG | SF_FORMAT_OPUS,
     "opus",
     "Ogg Opus",
     false},
    {"opusByFormat",
     floatWav,
     "in.wav",
     16000,
     1,
     {"--format", "opus"},
     "out.ogg",
     SF_FORMAT_OGG | SF_FORMAT_OPUS,
     "opus",
     "Ogg Opus",
     false},
    {"vorbisToOpus",
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     "in.ogg",
     48000,
     1,
     {},
     "out.opus",
     SF_FORMAT_OGG | SF_FORMAT_OPUS,
     "opus",
     "Ogg Opus",
     false},
    {"pcmToVorbis",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     "in.wav",
     48000,
     1,
     {},
     "out.ogg",
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     "vorbis",
     "Ogg Vorbis",
     false},
};

class OutputFormats : public ::testing::TestWithParam<OutputCase> { };

TEST_P(OutputFormats, WrittenAsTheContainerSaysAndReadBackCleanly)
{
    const OutputCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("output-") + c.name);
    std::vector<std::vector<float>> channels;
    for (int i = 0; i < c.channels; i++)
        channels.push_back(testSignal((size_t)c.rate / 2, 20 + i));
    writeSound(dir + "/" + c.inName, interleave(channels, c.rate, c.inFormat));
    std::vector<std::string> args = {"--plugin", fx, "--set", "Cutoff=2 kHz"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {dir + "/" + c.inName, dir + "/" + c.outName});
    ToolResult r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\n  " + std::string(c.written)), std::string::npos) << r.out;
    const std::string out = dir + "/" + c.outName;
    const Sound back = readSound(out);
    EXPECT_EQ(back.format, c.outFormat);
    EXPECT_EQ(back.rate, c.rate);
    EXPECT_EQ(back.channels, c.channels);
    // The WAV rules: the extensible fmt chunk (40 bytes) past 16 bits or 2
    // channels, the 18-byte one (with its cbSize) for float, 16 for PCM.
    const std::string bytes = readText(out);
    const int major = c.outFormat & SF_FORMAT_TYPEMASK, codec = c.outFormat & SF_FORMAT_SUBMASK;
    if (bytes.compare(0, 4, "RIFF") == 0 && codec != SF_FORMAT_ULAW) {
        ASSERT_EQ(bytes.compare(12, 4, "fmt "), 0);
        const unsigned fmtSize = (unsigned char)bytes[16] | (unsigned char)bytes[17] << 8;
        const bool isFloat = codec == SF_FORMAT_FLOAT || codec == SF_FORMAT_DOUBLE;
        EXPECT_EQ(fmtSize, major == SF_FORMAT_WAVEX ? 40u : isFloat ? 18u : 16u);
    }
    if (have("ffprobe")) {
        // Opus is decoded at 48 kHz whatever the rate it was given.
        const int rate = (c.outFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : c.rate;
        EXPECT_EQ(probe(out),
                  std::string(c.codec) + "," + std::to_string(rate) + "," + std::to_string(c.channels));
    }
    if (c.soxReads && have("sox")) {
        ToolResult sox = runShell("sox -V2 '" + out + "' -n");
        EXPECT_EQ(sox.exitCode, 0) << sox.err;
        EXPECT_EQ(sox.err, "") << "sox warns";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFormats, ::testing::ValuesIn(outputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --bitrate: MP3 at exactly that constant rate, Opus near it.
TEST(OutputFormats, BitrateIsWhatFfprobeMeasures)
{
    if (!have("ffprobe"))
        return;
    const std::string dir = scratchFolder("bitrate");
    struct Case {
        const char* out;
        int rate, channels, kbps;
        bool exact;
    };
    for (Case c : {Case{"a.mp3", 44100, 2, 128, true}, Case{"b.mp3", 22050, 1, 64, true},
                   Case{"c.mp3", 8000, 1, 24, true}, Case{"d.opus", 48000, 2, 96, false},
                   Case{"e.opus", 48000, 1, 32, false}}) {
        SCOPED_TRACE(c.out);
        std::vector<std::vector<float>> channels(c.channels, testSignal((size_t)c.rate * 4, 5));
        writeSound(dir + "/in.wav", interleave(channels, c.rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        ToolResult r = runTool(
            {"--plugin", fx, "--bitrate", std::to_string(c.kbps) + "k", dir + "/in.wav", dir + "/" + c.out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(", " + std::to_string(c.kbps) + " kbit/s, "), std::string::npos) << r.out;
        const std::string measured =
            probe(dir + "/" + c.out, c.exact ? "stream=bit_rate" : "format=bit_rate");
        if (c.exact)
            EXPECT_EQ(measured, std::to_string(c.kbps * 1000));
        else
            EXPECT_NEAR(std::atof(measured.c_str()) / 1000, c.kbps, 0.15 * c.kbps) << measured;
    }
}

uint32_t le32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | (unsigned char)bytes.at(at + i);
    return v;
}

// WAV to a pipe: the true lengths when the input's length is known before
// writing (a file), at their largest when not (a pipe); the samples those
// of a file render. Read back from a pipe, by sox, ffmpeg and the tool
// itself: the frames that were written, and no warning where the length
// was known (of a stream of unknown length sox says "Premature EOF" and
// ffmpeg that it ignores the largest size, whatever the mark).
TEST(OutputFormats, WavToStandardOutput)
{
    const std::string dir = scratchFolder("wav-pipe");
    struct Case {
        const char* name;
        int format, channels, frameBytes;
        const char* codec;
    };
    // 24-bit mono: an odd data length, which a pad byte ends.
    for (Case c : {Case{"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4, "pcm_s16le"},
                   Case{"float", floatWav, 1, 4, "pcm_f32le"},
                   Case{"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, 9, "pcm_s24le"},
                   Case{"pcm24mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 3, "pcm_s24le"}}) {
        std::vector<std::vector<float>> channels(c.channels, testSignal(5001, 7));
        writeSound(dir + "/in.wav", interleave(channels, 44100, c.format));
        const std::string args = " --plugin '" + fx + "' --set 'In coeff=0.5' ";
        ASSERT_EQ(runShell("\"$TOOL\" -q" + args + "'" + dir + "/in.wav' '" + dir + "/file.wav'").exitCode,
                  0);
        // The input as a stream of unknown length: its lengths at their largest.
        std::string stream = readText(dir + "/in.wav");
        stream.replace(4, 4, std::string(4, '\xFF'));
        stream.replace(stream.find("data") + 4, 4, std::string(4, '\xFF'));
        writeText(dir + "/stream.wav", stream);
        for (bool lengthKnown : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (lengthKnown ? ", length known" : ", from a pipe"));
            ToolResult piped =
                runShell("( cat '" + dir + "/stream.wav' | \"$TOOL\"" + args +
                         (lengthKnown ? "'" + dir + "/in.wav'" : "-") +
                         " - --format wav; echo \"status $?\" >&2 ) | cat > '" + dir + "/piped.wav'");
            ASSERT_NE(piped.err.find("status 0\n"), std::string::npos) << piped.err;
            const std::string bytes = readText(dir + "/piped.wav");
            ASSERT_GT(bytes.size(), 44u);
            const size_t data = bytes.find("data") + 4;
            const uint32_t dataBytes = 5001u * c.frameBytes;
            EXPECT_EQ(le32At(bytes, 4), lengthKnown ? (uint32_t)bytes.size() - 8 : 0xFFFFFFFFu);
            EXPECT_EQ(le32At(bytes, data), lengthKnown ? dataBytes : 0xFFFFFFFFu);
            EXPECT_EQ(bytes.size(), data + 4 + dataBytes + (lengthKnown ? dataBytes & 1 : 0));
            EXPECT_EQ(readSound(dir + "/piped.wav").samples, readSound(dir + "/file.wav").samples);
            const std::string fromPipe = "cat '" + dir + "/piped.wav' | ";
            if (have("ffprobe")) {
                EXPECT_EQ(probe(dir + "/piped.wav"),
                          std::string(c.codec) + ",44100," + std::to_string(c.channels));
                // ffmpeg says which layout it guesses for 3 channels: warnings from 2 down.
                ToolResult decoded =
                    runShell(fromPipe + "ffmpeg -nostdin -y -v warning -i pipe:0 -f f32le '" + dir +
                             "/decoded.raw' 2>&1 | grep -v '^Guessed Channel Layout' >&2");
                EXPECT_EQ((long long)readText(dir + "/decoded.raw").size(), 5001LL * c.channels * 4);
                if (lengthKnown) {
                    EXPECT_EQ(decoded.err, "") << "ffmpeg warns";
                }
            }
            if (have("sox")) {
                ToolResult sox = runShell(fromPipe + "sox -V2 -t wav - -t f32 - | wc -c");
                if (lengthKnown) {
                    EXPECT_EQ(sox.err, "") << "sox warns";
                }
                EXPECT_EQ(std::atoll(sox.out.c_str()), 5001LL * c.channels * 4);
            }
            ToolResult again = runShell(fromPipe + "\"$TOOL\" -q" + args + "- '" + dir + "/again.wav'");
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_EQ(again.err, "") << "no warning for a stream's length";
            EXPECT_EQ(readSound(dir + "/again.wav").frames(), 5001);
        }
    }
}

uint32_t be32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = v << 8 | (unsigned char)bytes.at(at + i);
    return v;
}

// AU to a file and to a pipe: the 28-byte header (data offset 28, then 4
// bytes of annotation) that sox asks for, the data length true where it is
// known and 0xFFFFFFFF ("not known") where it is not, the samples those of
// a WAV render. Read back by soxi and sox (nothing on standard error),
// ffprobe and ffmpeg (likewise, and every frame), libsndfile and the tool.
TEST(OutputFormats, AuReadsBackCleanlyFromFileAndPipe)
{
    const std::string dir = scratchFolder("au");
    struct Case {
        const char* name;
        const char* options;
        int channels, frameBytes;
        uint32_t encoding;
        const char* codec;
    };
    const int frames = 5001;
    for (Case c :
         {Case{"pcm16", "", 2, 4, 3, "pcm_s16be"}, Case{"pcm24", "-b 24", 1, 3, 4, "pcm_s24be"},
          Case{"float", "-e float", 2, 8, 6, "pcm_f32be"}, Case{"ulaw", "-e ulaw", 1, 1, 1, "pcm_mulaw"}}) {
        std::vector<std::vector<float>> channels(c.channels, testSignal(frames, 11));
        writeSound(dir + "/in.wav", interleave(channels, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::string stream = readText(dir + "/in.wav");
        stream.replace(4, 4, std::string(4, '\xFF'));
        stream.replace(stream.find("data") + 4, 4, std::string(4, '\xFF'));
        writeText(dir + "/stream.wav", stream);
        const std::string tool = "\"$TOOL\" -q --plugin '" + fx + "' --lowpass 3k " + c.options + " ";
        ASSERT_EQ(runShell(tool + "'" + dir + "/in.wav' '" + dir + "/file.wav'").exitCode, 0);
        ASSERT_EQ(runShell(tool + "'" + dir + "/in.wav' '" + dir + "/file.au'").exitCode, 0);
        ASSERT_EQ(
            runShell(tool + "'" + dir + "/in.wav' - --format au | cat > '" + dir + "/known.au'").exitCode, 0);
        ASSERT_EQ(runShell("cat '" + dir + "/stream.wav' | " + tool + "- - --format au | cat > '" + dir +
                           "/unknown.au'")
                      .exitCode,
                  0);
        for (const char* name : {"file.au", "known.au", "unknown.au"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            const std::string path = dir + "/" + name, bytes = readText(path);
            const bool lengthKnown = std::string(name) != "unknown.au";
            const uint32_t dataBytes = (uint32_t)(frames * c.frameBytes);
            ASSERT_EQ(bytes.size(), 28u + dataBytes);
            EXPECT_EQ(bytes.substr(0, 4), ".snd");
            EXPECT_EQ(be32At(bytes, 4), 28u);
            EXPECT_EQ(be32At(bytes, 8), lengthKnown ? dataBytes : 0xFFFFFFFFu);
            EXPECT_EQ(be32At(bytes, 12), c.encoding);
            EXPECT_EQ(be32At(bytes, 16), 44100u);
            EXPECT_EQ(be32At(bytes, 20), (uint32_t)c.channels);
            EXPECT_EQ(be32At(bytes, 24), 0u);
            EXPECT_EQ(readSound(path).samples, readSound(dir + "/file.wav").samples);
            const std::string fromPipe = "cat '" + path + "' | ";
            const long long decodedBytes = (long long)frames * c.channels * 4;
            if (have("sox")) {
                ToolResult soxi = runShell("soxi '" + path + "'");
                EXPECT_EQ(soxi.exitCode, 0);
                EXPECT_EQ(soxi.err, "") << "soxi warns";
                ToolResult sox = runShell(fromPipe + "sox -V2 -t au - -t f32 - | wc -c");
                EXPECT_EQ(sox.err, "") << "sox warns";
                EXPECT_EQ(std::atoll(sox.out.c_str()), decodedBytes);
            }
            if (have("ffprobe")) {
                ToolResult probed = runShell("ffprobe -v warning -select_streams a:0 -show_entries "
                                             "stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                                             path + "'");
                EXPECT_EQ(probed.out, std::string(c.codec) + ",44100," + std::to_string(c.channels) + "\n");
                // Of a stream of unknown length ffprobe says it estimates the duration.
                if (lengthKnown) {
                    EXPECT_EQ(probed.err, "") << "ffprobe warns";
                }
                // ffmpeg says which layout it guesses, AU having none: warnings from 2 down.
                ToolResult decoded =
                    runShell(fromPipe + "ffmpeg -nostdin -y -v warning -i pipe:0 -f f32le '" + dir +
                             "/decoded.raw' 2>&1 | grep -v '^Guessed Channel Layout' >&2");
                EXPECT_EQ(decoded.err, "") << "ffmpeg warns";
                EXPECT_EQ((long long)readText(dir + "/decoded.raw").size(), decodedBytes);
            }
            ToolResult again = runShell(fromPipe + tool + "- '" + dir + "/again.wav'");
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_EQ(again.err, "") << "no warning for a stream's length";
            EXPECT_EQ(readSound(dir + "/again.wav").frames(), frames);
        }
    }
}

// AU in G.721 ADPCM, kept from the input, which libsndfile encodes only in
// its own container: the same 28-byte header, its data length filled in
// for a file and 0xFFFFFFFF on a stream (ADPCM's length is known only once
// encoded), the same samples either way.
TEST(OutputFormats, AdpcmAuHasTheSameHeader)
{
    const std::string dir = scratchFolder("au-adpcm");
    writeSound(dir + "/in.au", interleave({testSignal(8000, 12)}, 8000, SF_FORMAT_AU | SF_FORMAT_G721_32));
    const std::string tool = "\"$TOOL\" -q --plugin '" + fx + "' --lowpass 1k '" + dir + "/in.au' ";
    ASSERT_EQ(runShell(tool + "'" + dir + "/file.au'").exitCode, 0);
    ASSERT_EQ(runShell(tool + "- | cat > '" + dir + "/stream.au'").exitCode, 0);
    const Sound file = readSound(dir + "/file.au");
    EXPECT_EQ(file.format, SF_FORMAT_AU | SF_FORMAT_G721_32);
    for (const char* name : {"file.au", "stream.au"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name, bytes = readText(path);
        ASSERT_GT(bytes.size(), 28u + 8000 / 2);
        EXPECT_EQ(bytes.substr(0, 4), ".snd");
        EXPECT_EQ(be32At(bytes, 4), 28u);
        EXPECT_EQ(be32At(bytes, 8), std::string(name) == "file.au" ? bytes.size() - 28 : 0xFFFFFFFFu);
        EXPECT_EQ(be32At(bytes, 12), 23u);  // G.721
        EXPECT_EQ(be32At(bytes, 24), 0u);
        EXPECT_EQ(bytes.substr(28), readText(dir + "/file.au").substr(28));
        EXPECT_EQ(readSound(path).samples, file.samples);
        if (have("sox")) {
            ToolResult sox = runShell("soxi '" + path + "' >/dev/null && sox -V2 '" + path + "' -n");
            EXPECT_EQ(sox.exitCode, 0);
            EXPECT_EQ(sox.err, "") << "sox warns";
        }
    }
}

// What sox and ffmpeg write for a WAV of unknown length (to a pipe) is a
// stream, not a file cut short: no warning, every frame rendered.
TEST(Reading, UnknownLengthMarksOfOtherToolsAreStreams)
{
    const std::string dir = scratchFolder("length-marks");
    const std::string tool = "\"$TOOL\" -q --plugin '" + fx + "' - '" + dir + "/out.wav'";
    std::vector<std::string> writers;
    if (have("sox"))
        for (const char* form :
             {"-b 8", "-b 16", "-b 24", "-b 32", "-e floating-point", "-b 24 -c 2", "-b 24 -c 3", "-e u-law"})
            writers.push_back(std::string("sox -n ") + form +
                              " -r 8000 -t wav - synth 1 sine 1000 2>/dev/null");
    if (have("ffmpeg"))
        for (const char* codec : {"pcm_s16le", "pcm_s24le", "pcm_f32le", "pcm_u8"})
            writers.push_back(std::string("ffmpeg -nostdin -v error -f lavfi -i sine=r=8000:d=1 -c:a ") +
                              codec + " -f wav -");
    for (const std::string& writer : writers) {
        SCOPED_TRACE(writer);
        ToolResult r = runShell(writer + " | " + tool);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "a stream is not a file cut short";
        EXPECT_EQ(readSound(dir + "/out.wav").frames(), 8000);
    }
}

// One parser for values with units: the same render however it is typed.
TEST(Units, ValuesAndTimesTakeUnitsWithOrWithoutASpace)
{
    const std::string dir = scratchFolder("units");
    writeSound(dir + "/in.wav", interleave({testSignal(3000, 3)}, 48000, floatWav));
    std::vector<std::vector<float>> renders;
    for (const char* cutoff : {"Cutoff=500", "Cutoff=500Hz", "Cutoff=500 hz", "Cutoff=0.5kHz",
                               "Cutoff= 0.5 kHz", "Cutoff=0.5k", "Cutoff=0.5 K"}) {
        const std::string out = dir + "/" + std::to_string(renders.size()) + ".wav";
        ToolResult r =
            runTool({"--plugin", fx, "--set", cutoff, "--set", "In coeff=0", dir + "/in.wav", out});
        ASSERT_EQ(r.exitCode, 0) << cutoff << ": " << r.err;
        renders.push_back(readSound(out).samples);
        EXPECT_EQ(renders.back(), renders.front()) << cutoff;
    }
    for (const char* hz : {"44.1 kHz", "44.1k"}) {
        ToolResult rate = runTool({"--plugin", fx, "--rate", hz, "--response", dir + "/plot"});
        ASSERT_EQ(rate.exitCode, 0) << rate.err;
        EXPECT_NE(rate.out.find("response at 44100 Hz"), std::string::npos) << rate.out;
    }
    ToolResult times = runTool({"--plugin", fx, "--automate", "Cutoff=0s:200Hz,20ms:2kHz,0.04 s:8 kHz",
                                dir + "/in.wav", dir + "/lane.wav"});
    EXPECT_EQ(times.exitCode, 0) << times.err;
    // After -- a name that starts with a dash is a file.
    ToolResult dashed = runShell("cd '" + dir + "' && \"$TOOL\" -q --plugin '" + fx +
                                 "' --set Cutoff=500 --set 'In coeff=0' -- in.wav -dashed.wav");
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_EQ(readSound(dir + "/-dashed.wav").samples, renders.front());
}

// The bit rates lossy output takes depend on the rate (MP3: MPEG-1 from
// 32 kHz) and the channels (Opus: 6 to 256 kbit/s for each); a bit rate
// outside them is bad usage.
TEST(OutputFormats, BitrateLimitsFollowTheRateAndTheChannels)
{
    const std::string dir = scratchFolder("bitrate-limits");
    struct Case {
        int rate, channels;
        const char* out;
        const char* kbps;
        int exitCode;
    };
    for (Case c : {Case{48000, 2, "a.opus", "300", 0}, Case{48000, 2, "b.opus", "512", 0},
                   Case{48000, 2, "c.opus", "513", 2}, Case{48000, 1, "d.opus", "300", 2},
                   Case{48000, 1, "e.opus", "256", 0}, Case{32000, 1, "f.mp3", "320", 0},
                   Case{32000, 1, "g.mp3", "8", 2}, Case{24000, 1, "h.mp3", "8", 0},
                   Case{24000, 1, "i.mp3", "320", 2}}) {
        SCOPED_TRACE(std::string(c.out) + " at " + c.kbps + " kbit/s");
        const std::string in =
            dir + "/in" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav";
        writeSound(
            in,
            interleave(std::vector<std::vector<float>>(c.channels, testSignal(2000, 4)), c.rate, floatWav));
        ToolResult r = runTool({"--plugin", fx, "-q", "--bitrate", c.kbps, in, dir + "/" + c.out});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(std::filesystem::exists(dir + "/" + c.out), c.exitCode == 0);
    }
}

}  // namespace
