// SPDX-License-Identifier: MIT
// Rendering files: the tool's output against the test host's for the same
// settings and block size, channel by channel, in the formats users have.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "per_parameter.h"
#include "sound.h"
#include "test_constants.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// Compares bits, not values: 0.0 and -0.0 are equal to == but differ here, and a NaN matches a NaN
// with the same bits.
void expectSameSamples(const std::vector<float>& got, const std::vector<float>& want)
{
    // ASSERT leaves only this helper. The calling test goes on, with the failure recorded.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0) {
            // Only the first difference is reported, since one wrong sample in a recursive filter
            // usually makes the following ones wrong too.
            ADD_FAILURE() << "first difference at sample " << i << ": " << got[i] << " instead of "
                          << want[i];
            return;
        }
}

// One render described twice, as the command line's text and as the test host's numbers. The two
// must be kept in step by hand, since nothing derives one from the other.
struct RenderCase {
    const char* name;
    testhost::ModuleFile module;
    // Frames per process call, given to the tool as --block and to the test host as a number.
    int block;
    std::vector<std::string> sets;   // as typed
    std::vector<PlainValue> values;  // the same, by parameter index
    int rate;
    // Mostly not a multiple of the block, so that the last call is a short one: 9001 frames in
    // blocks of 512 are 17 full blocks and 297 frames over.
    size_t frames;
};

// Test names and failure messages show the case by its name.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// A parameter missing from both lists stays at its default on both sides. The names are typed as
// titles, short names and in mixed case, so the lookup is tested along with the sound.
const RenderCase renderCases[] = {
    {"defaults", testhost::fxModule, 512, {}, {}, 48000, 9001},
    {"lowpass500ByNames",
     testhost::fxModule,
     256,
     {"Cutoff=500", "Input coefficient=0", "Lowpass coefficient=1"},
     {{0, 500}, {1, 0}, {2, 1}},
     48000,
     10007},
    {"highpassByShortNamesAndUnit",
     testhost::moduleFiles[1],
     1000,
     {"cutoff=2500 Hz", "in coeff=1", "LP COEFF=-1"},
     {{0, 2500}, {1, 1}, {2, -1}},
     44100,
     4410},
    {"mixAtEveryBlockOfOne",
     testhost::fxModule,
     1,
     {"Cutoff=20", "LP coeff=0.37"},
     {{0, 20}, {2, 0.37}},
     96000,
     3000},
    {"rangeEnds",
     testhost::fxModule,
     64,
     {"Cutoff=20000", "In coeff=-1", "LP coeff=1"},
     {{0, 20000}, {1, -1}, {2, 1}},
     32000,
     5000},
};

class RenderMatchesTestHost : public ::testing::TestWithParam<RenderCase> { };

// The text settings go through the tool and the numbers through the test host. Equal bits at the
// end mean that parsing, block splitting and file handling changed nothing.
TEST_P(RenderMatchesTestHost, MonoFloatWav)
{
    const RenderCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("mono-") + c.name);
    const std::vector<float> signal = testSignal(c.frames, 7);
    writeSound(dir + "/in.wav", interleave({signal}, c.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    // The files come last, after the options, with one --set for each typed setting.
    std::vector<std::string> args = {"--plugin", c.module.bundle, "--block", std::to_string(c.block)};
    addRepeated(&args, "--set", c.sets);
    args.push_back(dir + "/in.wav");
    args.push_back(dir + "/out.wav");
    ToolResult r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    Sound out = readSound(dir + "/out.wav");
    // Neither a format nor a depth was asked for, so the input's must be kept. Float output also
    // lets the samples be compared without rounding.
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.rate, c.rate);
    EXPECT_EQ(out.channels, 1);
    expectSameSamples(out.samples, testHostRender(c.module, c.rate, c.block, c.values, signal));
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderMatchesTestHost, ::testing::ValuesIn(renderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each channel through an instance of its own: a shared instance would
// carry one channel's filter state into the other.
TEST(Render, StereoGivesTwoIndependentlyFilteredChannels)
{
    const std::string dir = scratchFolder("stereo");
    // The channels carry different signals, so swapped channels would fail as well as mixed ones.
    const std::vector<float> left = testSignal(6000, 1), right = testSignal(6000, 2);
    writeSound(dir + "/in.wav", interleave({left, right}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // With the input coefficient at 0 only the lowpass is heard, and its output depends on past
    // samples, so state leaking between channels would show.
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--block", "128", "--set", "Cutoff=300",
                            "--set", "In coeff=0", "--set", "LP coeff=1", dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Sound out = readSound(dir + "/out.wav");
    ASSERT_EQ(out.channels, 2);
    const std::vector<PlainValue> values = {{0, 300}, {1, 0}, {2, 1}};
    // The reference renders each channel alone, as a mono signal.
    expectSameSamples(out.channel(0), testHostRender(testhost::fxModule, 48000, 128, values, left));
    expectSameSamples(out.channel(1), testHostRender(testhost::fxModule, 48000, 128, values, right));
}

// Six channels filtered side by side: each still its own instance's
// output in the same process calls, so every thread count (and dither,
// which runs through the frames in order) writes the same bytes. Long
// enough for several chunks and a short last one.
TEST(Render, ChannelsOnThreadsGiveTheSameBytes)
{
    const std::string dir = scratchFolder("threads");
    std::vector<std::vector<float>> channels;
    // A different second argument for each channel keeps the six signals apart, so a channel
    // written to the wrong place is noticed.
    for (unsigned c = 0; c < 6; c++)
        channels.push_back(testSignal(50000, 10 + c));
    writeSound(dir + "/in.wav", interleave(channels, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Renders to a file and returns its bytes, with the one field that depends on the clock
    // blanked. Callers keep the returned bytes, so the same output name can be used again.
    const auto render = [&](const std::string& threads, const std::string& out, const std::string& bits,
                            bool dither, const std::string& in = "in.wav") {
        std::vector<std::string> args = {"--plugin",  testhost::fxModule.bundle,
                                         "-q",        "--block",
                                         "100",       "-j",
                                         threads,     "-b",
                                         bits,        "--set",
                                         "Cutoff=300"};
        if (dither)
            args.push_back("--dither");
        args.push_back(dir + "/" + in);
        args.push_back(dir + "/" + out);
        ToolResult r = runTool(args);
        // EXPECT and not ASSERT, because the lambda returns a value.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Float WAV has a PEAK chunk stamped with the second it was written.
        std::string bytes = readText(dir + "/" + out);
        // The chunk starts with its id, its size and a version, four bytes each, so the time stamp
        // is at offset 12 and ends at 16. Integer files without such a chunk pass through
        // unchanged.
        const size_t peak = bytes.find("PEAK");
        if (peak != std::string::npos && peak + 16 <= bytes.size())
            bytes.replace(peak + 12, 4, 4, '\0');
        return bytes;
    };
    // The run with one thread is the reference. It is checked against the test host below, and the
    // runs with more threads then only need to match its bytes.
    const std::string floats = render("1", "one.wav", "64", false);
    Sound one = readSound(dir + "/one.wav");
    ASSERT_EQ(one.channels, 6);
    for (int c = 0; c < 6; c++)
        expectSameSamples(one.channel(c),
                          testHostRender(testhost::fxModule, 48000, 100, {{0, 300}}, channels[c]));
    // The order matters: fromPcm reads one24.wav, which the first of the three writes. Declarators
    // in one declaration are initialized from left to right.
    const std::string plain = render("1", "one24.wav", "24", false),
                      dithered = render("1", "oneD.wav", "16", true),
                      fromPcm = render("1", "pcm1.wav", "16", false, "one24.wav");
    // Fewer threads than channels, a count that does not divide six, one thread for each channel,
    // and more threads than channels.
    for (const char* threads : {"2", "4", "6", "16"}) {
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both files'
        // bytes.
        EXPECT_TRUE(render(threads, "pcmN.wav", "16", false, "one24.wav") == fromPcm)
            << "-j " << threads << " from PCM";
        EXPECT_TRUE(render(threads, "many.wav", "64", false) == floats) << "-j " << threads;
        EXPECT_TRUE(render(threads, "many24.wav", "24", false) == plain) << "-j " << threads;
        EXPECT_TRUE(render(threads, "manyD.wav", "16", true) == dithered) << "-j " << threads << " --dither";
    }
}

// One input file and what must come out of it. The output's name is the only request for a format,
// since the test passes no format option.
struct FormatCase {
    const char* name;
    // A libsndfile format: the container and the encoding joined with a bitwise or.
    int inFormat;
    const char* inName;
    const char* outName;
    int outFormat;  // expected
    int channels;
    // When false, only format, rate and channel count are checked, because a lossy codec does not
    // give back the samples it was handed.
    bool lossless;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// An extension picks the container, and the depth follows the input where the container has it.
// FLAC cannot hold floats, so float input is expected as 24 bits; an output without an extension
// stays with the input's format.
const FormatCase formatCases[] = {
    {"flacKeepsFlac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "in.flac", "out.flac",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, true},
    {"flac24KeepsItsDepth", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "in.flac", "out.flac",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, true},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "in.aiff", "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3,
     true},
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "in.wav", "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
     true},
    {"oggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "in.ogg", "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2,
     false},
    {"noExtensionKeepsInput", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "in.flac", "out",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true},
    {"wavFloatToFlacByExtension", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "in.wav", "out.flac",
     SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, true},
    {"flacToWavByExtension", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "in.flac", "out.wav",
     SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true},
};

class RenderFormats : public ::testing::TestWithParam<FormatCase> { };

// The output keeps the input's format, rate and channels; for lossless
// formats each channel is the test host's output of the decoded input,
// to within the output's quantization.
TEST_P(RenderFormats, OutputFormatAndSamples)
{
    const FormatCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("format-") + c.name);
    // Between one and three channels, depending on the case, so the interleaving is tested with an
    // odd count too.
    std::vector<std::vector<float>> channels;
    for (int i = 0; i < c.channels; i++)
        channels.push_back(testSignal(8000, 10 + i));
    writeSound(dir + "/" + c.inName, interleave(channels, 44100, c.inFormat));
    // Writing in the case's format already rounds the samples, or changes them more in Vorbis. The
    // file is read back so that the reference starts from what the tool will read.
    const Sound in = readSound(dir + "/" + c.inName);

    ToolResult r =
        runTool({"--plugin", testhost::fxModule.bundle, "--set", "Cutoff=2000", "--set", "In coeff=1",
                 "--set", "LP coeff=-1", dir + "/" + c.inName, dir + "/" + c.outName});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Sound out = readSound(dir + "/" + c.outName);
    EXPECT_EQ(out.format, c.outFormat);
    EXPECT_EQ(out.rate, 44100);
    ASSERT_EQ(out.channels, c.channels);
    if (!c.lossless)
        return;
    // The loop below indexes both signals by one count, so equal lengths are a condition and not
    // just a check.
    ASSERT_EQ(out.frames(), in.frames());
    // Only the two depths in the lossless cases are told apart; a case with another depth would
    // need its own branch here.
    const int bits = (c.outFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 16 : 24;
    // Full scale runs from -1 to 1, so 16 bits give steps of 2/65536 = 2^-15, about 0.00003, and
    // 24 bits give 2^-23.
    const double step = std::ldexp(1.0, 1 - bits);
    for (int ch = 0; ch < c.channels; ch++) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        // The values repeat the command line above by index, with 512 for the block size the tool
        // was not given.
        const std::vector<float> want =
            testHostRender(testhost::fxModule, 44100, 512, {{0, 2000}, {1, 1}, {2, -1}}, in.channel(ch));
        const std::vector<float> got = out.channel(ch);
        // Keeping the largest difference gives one check for each channel instead of thousands.
        // The tolerance of one step leaves room for the output's rounding.
        double worst = 0;
        for (size_t i = 0; i < got.size(); i++)
            worst = std::fmax(worst, std::fabs((double)got[i] - want[i]));
        EXPECT_LE(worst, step) << "more than one quantization step from the test host's output";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderFormats, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Render, SummaryGivesDurationLevelsAndSpeed)
{
    const std::string dir = scratchFolder("summary");
    // Half scale throughout: peak and RMS both -6.02 dBFS; the default
    // setting passes it.
    writeSound(dir + "/in.wav",
               interleave({std::vector<float>(24000, 0.5f)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 24000 frames at 48000 Hz are half a second.
    EXPECT_NE(r.out.find("0.500 s"), std::string::npos) << r.out;
    // A constant signal has equal peak and RMS, and 20*log10(0.5) is -6.02. Both lines must
    // therefore show the same two numbers.
    EXPECT_NE(r.out.find("input:  peak -6.02 dBFS, RMS -6.02 dBFS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("output: peak -6.02 dBFS, RMS -6.02 dBFS"), std::string::npos) << r.out;
    // The speed differs from run to run, so only the words after the number are checked.
    EXPECT_NE(r.out.find("x real time"), std::string::npos) << r.out;
    // Not a terminal: no progress bar.
    EXPECT_EQ(r.err, "");
}

// The summary says what was applied: the plug-in and its module, each
// value with its unit and the preset's name, the container, encoding and
// depth, the peak; --list --preset gives the values without rendering.
TEST(Render, SummarySaysWhatWasApplied)
{
    const std::string dir = scratchFolder("summary-applied");
    // 4800 frames at 48000 Hz give the 0.100 s expected below.
    writeSound(dir + "/in.wav", interleave({testSignal(4800, 6)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const char* product = published::editionNamed("fx").productName;
    const std::string preset =
        std::string(PRESETS_DIR) + "/" + published::vendor + "/" + product + "/Lowpass 1 kHz.vstpreset";
    // The preset sets a cutoff of 1000 Hz and --set raises it to 2000, so the settings line must
    // show the value that won. The "2k" also has to be printed back in full.
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--preset", preset, "--set", "Cutoff=2k",
                            "-b", "16", dir + "/in.wav", dir + "/out.flac"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The plug-in's line is checked in two pieces, its start and the module's file name at its
    // end, so what stands between them is left open. The output's peak depends on the signal, so
    // only its label is looked for.
    for (const std::string& line :
         {std::string("  plug-in: ") + product + " by " + published::vendor + ", ",
          fs::path(testhost::fxModule.path).filename().string() + "\n",
          std::string(
              "  settings: Cutoff 2000 Hz, Input coefficient 0, Lowpass coefficient 1 (preset \"Lowpass "
              "1 kHz\", then --set)\n"),
          std::string("  FLAC, signed 16-bit PCM, 1 channel, 48000 Hz, 0.100 s\n"),
          std::string("  output: peak ")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    // With a preset, --list prints this one line and nothing else, so the whole output is
    // compared. Without --set the cutoff is the preset's own 1000 Hz.
    ToolResult list = runTool({"--plugin", testhost::fxModule.bundle, "--list", "--preset", preset});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out,
              "preset \"Lowpass 1 kHz\": Cutoff 1000 Hz, Input coefficient 0, Lowpass coefficient 1\n");
    // The folder still holds just the input and the first run's output.
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"in.wav", "out.flac"}));
}

// The plug-in limits its prewarping to 0.499 of the rate and keeps the
// cutoff: the render is the plug-in's, with a warning saying where the
// corner then is; none where the cutoff is within the limit.
TEST(Render, CutoffAboveTheLimitIsKeptWithAWarning)
{
    const std::string dir = scratchFolder("cutoff-limit");
    // The same samples are written at two rates, because the limit follows the rate: 0.499 * 8000
    // is 3992 Hz, and 0.499 * 48000 is 23952 Hz.
    const std::vector<float> signal = testSignal(2000, 7);
    writeSound(dir + "/in8k.wav", interleave({signal}, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    writeSound(dir + "/in48k.wav", interleave({signal}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::string fx = testhost::fxModule.bundle;
    // --lowpass stands for three settings at once, the cutoff and the coefficients 0 and 1, as the
    // reference below spells out.
    ToolResult r = runTool({"--plugin", fx, "-q", "--lowpass", "20kHz", dir + "/in8k.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With -q the warning must be all there is on stderr, so the whole text is compared.
    EXPECT_EQ(r.err,
              "iir1-render: warning: Cutoff 20000 Hz is above 0.499 of the sample rate (3992 Hz at "
              "8000 Hz): the plug-in limits its prewarping there, so its filter's corner is at 3998 Hz, "
              "just below half the sample rate\n");
    // The reference is given the full 20000 Hz. If the tool lowered the cutoff itself before
    // passing it on, the warning would be wrong about who limits it.
    expectSameSamples(readSound(dir + "/out.wav").samples,
                      testHostRender(testhost::fxModule, 8000, 512, {{0, 20000}, {1, 0}, {2, 1}}, signal));
    // The automation starts at 1000 Hz, within the limit, and reaches 5000 Hz at 0.1 s. The
    // warning must name the highest point and not the starting value.
    ToolResult lane = runTool(
        {"--plugin", fx, "-q", "--automate", "Cutoff=0:1k,0.1:5k", dir + "/in8k.wav", dir + "/lane.wav"});
    EXPECT_NE(lane.err.find("warning: Cutoff 5000 Hz is above 0.499 of the sample rate"), std::string::npos)
        << lane.err;
    // 20000 Hz is below the 23952 Hz limit at this rate, so the setting that warned before must
    // now be silent.
    ToolResult within =
        runTool({"--plugin", fx, "-q", "--set", "Cutoff=20k", dir + "/in48k.wav", dir + "/b.wav"});
    EXPECT_EQ(within.exitCode, 0);
    EXPECT_EQ(within.err, "");
}

// An empty input renders to an empty output; the summary does not claim a speed.
TEST(Render, EmptyInputSaysNoAudio)
{
    const std::string dir = scratchFolder("empty");
    // A valid file with a header and no frames, which is not the same as a file of no bytes.
    writeSound(dir + "/in.wav", interleave({std::vector<float>()}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(" (no audio)\n"), std::string::npos) << r.out;
    // No audio time has passed, so a speed would be a division with zero in it.
    EXPECT_EQ(r.out.find("real time"), std::string::npos) << r.out;
    // The output must still be written, as a readable file without frames.
    EXPECT_EQ(readSound(dir + "/out.wav").frames(), 0);
}

// The logarithm of a zero level is minus infinity. This fixes how it is printed, so that neither a
// NaN nor a made-up floor appears in the summary.
TEST(Render, SilenceShowsMinusInfinity)
{
    const std::string dir = scratchFolder("silence");
    writeSound(dir + "/in.wav",
               interleave({std::vector<float>(1000, 0.0f)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("input:  peak -inf dBFS, RMS -inf dBFS"), std::string::npos) << r.out;
}

TEST(Render, ClippingInAnIntegerFormatIsReported)
{
    const std::string dir = scratchFolder("clipping");
    // The level is constant, so the lowpass settles on it and its gain at 0 Hz is what counts.
    writeSound(dir + "/in.wav",
               interleave({std::vector<float>(1000, 0.9f)}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Input coefficient 1 plus lowpass coefficient 1: twice the level at 0 Hz.
    ToolResult r = runTool(
        {"--plugin", testhost::fxModule.bundle, "--set", "LP coeff=1", dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 0.9 doubled is 1.8, which is about +5.1 dBFS, so the text is matched up to the plus sign.
    // The peak reported is the one before clipping.
    EXPECT_NE(r.err.find(" output samples beyond full scale were clipped: the filter's output peaks at +"),
              std::string::npos)
        << r.err;
    Sound out = readSound(dir + "/out.wav");
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(out.samples.empty());
    // The last sample is taken because the filter has settled by then. Full scale in 16 bits reads
    // as 32767/32768, just below 1, while a wrapped value would come out far lower.
    EXPECT_GT(out.samples.back(), 0.99f) << "clipped at full scale, not wrapped around";
}

// The output replaces an existing file whole and keeps its permissions.
TEST(Render, ReplacesAnExistingOutputKeepingItsMode)
{
    const std::string dir = scratchFolder("replace");
    writeSound(dir + "/in.wav", interleave({testSignal(500, 3)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // The old file is much longer than the new one, which needs about 2000 bytes for its samples,
    // so a tail left over from it would show.
    writeText(dir + "/out.wav", std::string(100000, 'x'));
    // This mode is unlike the usual 0644 of a new file, so a replacement made with default
    // permissions is noticed.
    chmod((dir + "/out.wav").c_str(), 0640);
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readSound(dir + "/out.wav").frames(), 500);
    struct stat st;
    ASSERT_EQ(stat((dir + "/out.wav").c_str(), &st), 0);
    // The mask drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A temporary file left behind by the replacement would appear as a third name.
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Input and output are the same path. If writing began before the input was fully read or kept
// elsewhere, the samples still to come would be lost.
TEST(Render, InPlaceOverTheInputFile)
{
    const std::string dir = scratchFolder("in-place");
    const std::vector<float> signal = testSignal(3000, 4);
    writeSound(dir + "/a.wav", interleave({signal}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--in-place", "--set", "LP coeff=1",
                            "--set", "In coeff=0", dir + "/a.wav", dir + "/a.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The original file is gone by now, so the reference uses the signal kept in memory. The
    // cutoff is left at its default on both sides.
    expectSameSamples(readSound(dir + "/a.wav").samples,
                      testHostRender(testhost::fxModule, 48000, 512, {{1, 0}, {2, 1}}, signal));
}

// Without --plugin, our fx edition from the folders hosts search; --plugin
// NAME finds a bundle there by name.
TEST(Render, FindsPlugInsInTheHostFolders)
{
    const std::string home = scratchFolder("home");
    fs::create_directories(home + "/.vst3");
    // All editions are linked into the folder, so the default has to be chosen among several and
    // is not just the only one found.
    for (const testhost::ModuleFile& m : testhost::moduleFiles)
        fs::create_directory_symlink(fs::absolute(m.bundle),
                                     home + "/.vst3/" + fs::path(m.bundle).filename().string());
    // Hosts search .vst3 under the home folder, so changing HOME is enough to put the test's own
    // bundles there.
    const std::vector<std::string> env = {"HOME=" + home};

    ToolResult byDefault = runTool({"--list"}, env);
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    // The path must be the one below the scratch home, as found through the link, and not the
    // place the link points to.
    EXPECT_NE(byDefault.out.find(home +
                                 "/.vst3/kx_example_fx_iir1.vst3/Contents/" IIR1_LINUX_BUNDLE_FOLDER
                                 "/kx_example_fx_iir1.so"),
              std::string::npos)
        << byDefault.out;
    // Another edition than the default, by its bundle's name with and without the extension.
    const fs::path other = fs::path(testhost::moduleFiles[1].bundle).filename();
    // The stem is the bundle's name without .vst3. Both spellings have to lead to the same bundle.
    for (const std::string& name : {other.stem().string(), other.string()}) {
        ToolResult byName = runTool({"--plugin", name, "--list"}, env);
        ASSERT_EQ(byName.exitCode, 0) << byName.err;
        // The slashes on both sides make this match a whole folder name, so an edition whose name
        // merely contains this one does not pass.
        EXPECT_NE(byName.out.find("/.vst3/" + other.string() + "/"), std::string::npos) << byName.out;
    }
}

TEST(Render, ListGivesNamesRangesDefaultsAndUnits)
{
    // One row for each parameter, in the order of the parameters. The spaces are part of the
    // check, so a change to the column widths has to be made here too.
    const PerParameter<const char*> rows = perParameter<const char*>({
        "Cutoff                 Cutoff       20 to 20000            1000       Hz",
        "Input coefficient      In coeff     -1 to 1                1",
        "Lowpass coefficient    LP coeff     -1 to 1                0",
    });
    for (const testhost::ModuleFile& m : testhost::moduleFiles) {
        SCOPED_TRACE(m.edition);
        // --plugin takes the bundle's folder or the module file inside it, and both must give the
        // same list.
        for (const std::string& plugin : {std::string(m.bundle), std::string(m.path)}) {
            ToolResult r = runTool({"--plugin", plugin, "--list"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string maker =
                std::string("by ") + published::vendor + " (" + published::subCategories + ")";
            EXPECT_NE(r.out.find(maker), std::string::npos) << r.out;
            for (const char* row : rows)
                EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
        }
    }
}

}  // namespace

// A peak above full scale is a warning with the peak, whatever the output:
// the float file keeps it, a lossy one clips when decoded, an integer one
// is clipped here. The peak given is the filter's, the float file's own.
TEST(Render, PeakAboveFullScaleIsReportedForEveryOutput)
{
    const std::string dir = scratchFolder("peak-above");
    std::vector<float> square(24000);
    // The sign changes every 240 samples, so a period is 480 samples, or 100 Hz at this rate. The
    // input itself stays below full scale.
    for (size_t i = 0; i < square.size(); i++)
        square[i] = (i / 240) % 2 ? -0.9f : 0.9f;
    writeSound(dir + "/in.wav", interleave({square}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    // At each change of sign the input jumps by 1.8, and a highpass passes nearly all of a jump at
    // once, so the output goes beyond full scale although the input does not.
    const std::vector<std::string> highpass = {"--set",      "Cutoff=1000", "--set",
                                               "In coeff=1", "--set",       "LP coeff=-1"};
    // Runs the tool on the same input with other settings, output names and format options. The
    // files are added last, after the options.
    const auto render = [&](const std::vector<std::string>& settings, const std::string& out,
                            const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--plugin", testhost::fxModule.bundle, "-q"};
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(dir + "/in.wav");
        args.push_back(dir + "/" + out);
        return runTool(args);
    };
    // This render comes first because float samples keep values above 1: its file is where the
    // peak expected from the other formats is measured.
    ToolResult f = render(highpass, "float.wav", {"-e", "float"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    float peak = 0;
    for (float x : readSound(dir + "/float.wav").samples)
        peak = std::max(peak, std::fabs(x));
    // Guards the test itself: without a clear overshoot the warnings below would have no reason to
    // appear.
    ASSERT_GT(peak, 1.5f) << "the case should peak well above full scale";
    char dB[32];
    // The plus flag prints the sign for positive values too, as the tool's messages do; a peak of
    // 1.5 would read "+3.52 dBFS".
    std::snprintf(dB, sizeof dB, "%+.2f dBFS", 20 * std::log10(peak));
    EXPECT_NE(f.err.find(std::string("warning: the output peaks at ") + dB +
                         ", above full scale: the float file keeps it"),
              std::string::npos)
        << f.err;

    // The two lossy outputs are written unclipped and warn about decoding, while the two integer
    // ones report clipped samples. All four must name the filter's own peak, not what the file
    // ends up with.
    const struct {
        const char* out;
        std::vector<std::string> extra;
        std::string says;
    } cases[] = {
        {"out.mp3",
         {},
         std::string("warning: the output peaks at ") + dB + ", above full scale: it will clip when decoded"},
        {"out.opus",
         {},
         std::string("warning: the output peaks at ") + dB + ", above full scale: it will clip when decoded"},
        {"out16.wav",
         {"-b", "16"},
         std::string(" output samples beyond full scale were clipped: the filter's output peaks at ") + dB},
        {"out.flac",
         {},
         std::string(" output samples beyond full scale were clipped: the filter's output peaks at ") + dB},
    };
    // EXPECT in this loop lets the remaining formats run after one fails, and the output's name in
    // the message tells which it was.
    for (const auto& c : cases) {
        ToolResult r = render(highpass, c.out, c.extra);
        EXPECT_EQ(r.exitCode, 0) << c.out << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.out << ":\n" << r.err;
    }
    // The same square through the lowpass alone: a first-order lowpass does not overshoot, so the
    // output stays within 0.9 and there is nothing to warn about.
    ToolResult quiet = render({"--set", "Cutoff=1000", "--set", "In coeff=0", "--set", "LP coeff=1"},
                              "low.wav", {"-e", "float"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << "a lowpass of the square stays below full scale";
}
