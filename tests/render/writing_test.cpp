// SPDX-License-Identifier: MIT
// What the tool writes and reads: integers rounded to nearest and clipped
// by its own code, the summary from the samples written, files that end
// early, outputs that are the input or a symbolic link, quiet runs and
// standard input and output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "sound.h"
#include "test_constants.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string fx = testhost::fxModule.bundle;

// The printed "output: peak X dBFS" as a number.
double printedOutputPeak(const std::string& summary)
{
    const size_t at = summary.find("output: peak ");
    double v = NAN;
    if (at != std::string::npos)
        std::sscanf(summary.c_str() + at + 13, "%lf", &v);
    return v;
}

// A quarter of one step rounds to nothing: with the filter's own gain a
// hair below one, flooring would turn -0.25 LSB into -1 LSB.
TEST(Writing, QuarterStepRoundsToZero)
{
    const std::string dir = scratchFolder("quarter-step");
    std::vector<short> in;
    for (int i = 0; i < 3000; i++)
        in.push_back((short)(i % 3 - 1));  // -1, 0, +1 LSB
    writeWav16(dir + "/in.wav", in, 48000);
    ToolResult r = runTool({"--plugin", fx, "--set", "In coeff=0.25", dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<short> out = readShorts(dir + "/out.wav");
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << "sample " << i;
    EXPECT_NE(r.out.find("output: peak -inf dBFS"), std::string::npos) << r.out;
}

// Near and beyond full scale: each written sample is the nearest step of
// what the filter gave (the test host's output), clipped at the ends, and
// the summary's peak and clip count are those of the file.
TEST(Writing, SixteenBitSamplesSummaryAndClipsAreTheFiles)
{
    const std::string dir = scratchFolder("sixteen-bit");
    std::vector<short> in;
    for (int i = 0; i < 6000; i++)
        in.push_back((short)std::lround(32767 * 0.97 * std::sin(i * 0.01) + (i % 7) - 3));
    writeWav16(dir + "/in.wav", in, 48000);
    ToolResult r = runTool(
        {"--plugin", fx, "--set", "Cutoff=200", "--set", "LP coeff=0.2", dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::vector<float> decoded;
    for (short s : in)
        decoded.push_back((float)s / 32768.0f);
    const std::vector<float> want =
        testHostRender(testhost::fxModule, 48000, 512, {{0, 200}, {2, 0.2}}, decoded);
    const std::vector<short> out = readShorts(dir + "/out.wav");
    ASSERT_EQ(out.size(), want.size());
    long long clipped = 0;
    int peak = 0;
    for (size_t i = 0; i < out.size(); i++) {
        const double exact = std::nearbyint((double)want[i] * 32768.0);
        const double expected = std::fmin(32767.0, std::fmax(-32768.0, exact));
        clipped += exact != expected;
        ASSERT_EQ(out[i], expected) << "sample " << i << " of " << want[i] * 32768.0 << " steps";
        peak = std::max(peak, std::abs((int)out[i]));
    }
    ASSERT_GT(clipped, 0) << "the case should clip";
    EXPECT_NE(r.err.find("warning: " + std::to_string(clipped) +
                         " output samples beyond full scale were clipped: the filter's output peaks at +"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(" dBFS, " + std::to_string(clipped) + " samples clipped\n"), std::string::npos)
        << "the summary counts them too:\n"
        << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << "warnings on standard error only";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 20 * std::log10(peak / 32768.0));
    EXPECT_NEAR(printedOutputPeak(r.out), std::atof(text), 1e-9) << r.out;
}

// TPDF dither on silence: noise of at most one step either way, the same
// on every run; without it, silence stays silence.
TEST(Writing, DitherIsTriangularNoiseOfOneStepAndRepeatable)
{
    const std::string dir = scratchFolder("dither");
    writeWav16(dir + "/in.wav", std::vector<short>(20000, 0), 48000);
    ToolResult a = runTool({"--plugin", fx, "--dither", dir + "/in.wav", dir + "/a.wav"});
    ToolResult b = runTool({"--plugin", fx, "--dither", dir + "/in.wav", dir + "/b.wav"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::vector<short> out = readShorts(dir + "/a.wav");
    EXPECT_EQ(out, readShorts(dir + "/b.wav"));
    int counts[3] = {};
    for (short s : out) {
        ASSERT_LE(std::abs(s), 1);
        counts[s + 1]++;
    }
    // Triangular noise of ±1 step rounds to ±1 an eighth of the time each.
    for (int side : {0, 2})
        EXPECT_NEAR(counts[side] / 20000.0, 0.125, 0.02);

    writeSound(dir + "/float.wav",
               interleave({std::vector<float>(100, 0.0f)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ToolResult f = runTool({"--plugin", fx, "--dither", dir + "/float.wav", dir + "/f.wav"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    EXPECT_NE(f.err.find("warning: --dither applies to PCM output only"), std::string::npos) << f.err;
}

// A file cut short: what is there is rendered, with a warning saying how
// much; the exit status is 0. The room kept on disk for the length its
// header promised is given back (within a file system's allocation).
TEST(Reading, FileShorterThanItsHeaderWarnsAndRendersWhatIsThere)
{
    const std::string dir = scratchFolder("truncated");
    struct Case {
        const char* name;
        int format;
    };
    for (Case c : {Case{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                   Case{"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                   Case{"in.au", SF_FORMAT_AU | SF_FORMAT_FLOAT}}) {
        SCOPED_TRACE(c.name);
        const std::string whole = dir + "/whole-" + c.name, cut = dir + "/" + c.name;
        writeSound(whole, interleave({testSignal(48000, 5)}, 48000, c.format));
        const std::string bytes = readText(whole);
        writeText(cut, bytes.substr(0, bytes.size() / 10));
        ToolResult r = runTool({"--plugin", fx, cut, dir + "/out.wav"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("warning: " + cut + " ends before its header says: read "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(" of 48000 frames ("), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" s of 1.000 s)"), std::string::npos) << r.err;
        const long long frames = readSound(dir + "/out.wav").frames();
        EXPECT_GT(frames, 4000);
        EXPECT_LT(frames, 4900);
        EXPECT_NE(r.err.find("read " + std::to_string(frames) + " of"), std::string::npos) << r.err;
        struct stat st;
        ASSERT_EQ(stat((dir + "/out.wav").c_str(), &st), 0);
        EXPECT_LE((long long)st.st_blocks * 512, (long long)st.st_size + 65536);
    }
}

// The input given again as the output, in any form, is refused and the
// source stays byte for byte as it was; --in-place allows it.
TEST(NothingLost, OutputThatIsTheInputIsRefused)
{
    const std::string dir = scratchFolder("same-file");
    fs::create_directories(dir + "/sub");
    writeSound(dir + "/a.wav", interleave({testSignal(3000, 4)}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    fs::create_symlink("a.wav", dir + "/link.wav");
    fs::create_hard_link(dir + "/a.wav", dir + "/hard.wav");
    const std::string before = readText(dir + "/a.wav");
    const std::string cwd = fs::current_path();
    fs::current_path(dir + "/sub");
    for (const std::string& out : {dir + "/a.wav", std::string("../a.wav"), std::string("./../sub/../a.wav"),
                                   dir + "/link.wav", dir + "/hard.wav"}) {
        SCOPED_TRACE(out);
        ToolResult r = runTool({"--plugin", fx, "--set", "LP coeff=1", "../a.wav", out});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("is the input file: give another output, or --in-place to replace it"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readText(dir + "/a.wav"), before);
    }
    fs::current_path(cwd);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
    ToolResult r =
        runTool({"--plugin", fx, "--in-place", "--set", "LP coeff=1", dir + "/a.wav", dir + "/a.wav"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readText(dir + "/a.wav"), before);
}

// An output that is a symbolic link: the file it points to is replaced
// (whole, through a temporary file beside it), the link stays.
TEST(NothingLost, SymbolicLinkIsWrittenThrough)
{
    const std::string dir = scratchFolder("symlink");
    fs::create_directories(dir + "/store");
    writeSound(dir + "/in.wav", interleave({testSignal(2000, 6)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    writeText(dir + "/store/take.wav", "an older take");
    fs::create_symlink("store/take.wav", dir + "/out.wav");
    fs::create_symlink("../out.wav", dir + "/store/chain.wav");
    ToolResult r = runTool({"--plugin", fx, dir + "/in.wav", dir + "/store/chain.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir + "/out.wav"));
    EXPECT_TRUE(fs::is_symlink(dir + "/store/chain.wav"));
    EXPECT_EQ(readSound(dir + "/store/take.wav").frames(), 2000);
    EXPECT_EQ(folderEntries(dir + "/store"), (std::vector<std::string>{"chain.wav", "take.wav"}));
}

// A write that fails (here past a file-size limit, as on a full disk)
// stops the render with the system's reason, whatever writes the format,
// and leaves no file; an older file at the path stays as it was.
TEST(NothingLost, FailedWriteSaysWhyAndLeavesNoFile)
{
    const std::string dir = scratchFolder("write-fails"), in = dir + "/in.wav";
    writeSound(in, interleave({testSignal(48000, 8)}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    writeText(dir + "/old.flac", "an older take");
    const struct {
        const char *output, *options;
    } cases[] = {{"out.wav", ""},
                 {"out.aiff", ""},
                 {"out.au", ""},
                 {"out.flac", ""},
                 {"old.flac", ""},
                 {"- > piped.wav", "--format wav"},
                 {"- > piped.flac", "--format flac"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // An ignored SIGXFSZ stays ignored in the tool, whose write then fails with EFBIG.
        ToolResult r = runShell("cd '" + dir + "' && trap '' XFSZ && ulimit -f 32 && \"$TOOL\" --plugin '" +
                                fx + "' -q " + c.options + " in.wav " + c.output);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No Error"), std::string::npos) << r.err;
        fs::remove(dir + "/piped.wav");
        fs::remove(dir + "/piped.flac");
        EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"in.wav", "old.flac"}));
    }
    EXPECT_EQ(readText(dir + "/old.flac"), "an older take");
}

TEST(Conventions, QuietPrintsNothingButWarnings)
{
    const std::string dir = scratchFolder("quiet");
    writeSound(dir + "/in.wav",
               interleave({std::vector<float>(1000, 0.9f)}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    for (const char* flag : {"-q", "--quiet"}) {
        ToolResult clean = runTool({"--plugin", fx, flag, dir + "/in.wav", dir + "/out.wav"});
        ASSERT_EQ(clean.exitCode, 0) << clean.err;
        EXPECT_EQ(clean.out, "");
        EXPECT_EQ(clean.err, "");
        ToolResult clipping =
            runTool({"--plugin", fx, flag, "--set", "LP coeff=1", dir + "/in.wav", dir + "/out.wav"});
        ASSERT_EQ(clipping.exitCode, 0) << clipping.err;
        EXPECT_EQ(clipping.out, "");
        EXPECT_NE(clipping.err.find("warning: "), std::string::npos);
    }
}

TEST(Conventions, VersionIsOneLine)
{
    ToolResult r = runTool({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("iir1-render ") + published::version + "\n");
}

// The manual page names every option the help names, and the same exit
// statuses.
TEST(Conventions, ManPageDocumentsEveryOptionAndExitStatus)
{
    const std::string help = runTool({"--help"}).out;
    std::string man = readText(MAN_PAGE);
    ASSERT_FALSE(man.empty());
    // roff writes a minus sign as \-.
    for (size_t at; (at = man.find("\\-")) != std::string::npos;)
        man.replace(at, 2, "-");
    size_t options = 0;
    for (size_t at = help.find(" -"); at != std::string::npos; at = help.find(" -", at + 1)) {
        size_t end = at + 1;
        while (end < help.size() && (std::isalpha((unsigned char)help[end]) || help[end] == '-'))
            end++;
        const std::string option = help.substr(at + 1, end - at - 1);
        if (option.size() < 2)
            continue;
        options++;
        EXPECT_NE(man.find(option), std::string::npos) << option << " is not in the manual page";
    }
    EXPECT_GT(options, 15u);
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 128 + N\n"})
        EXPECT_NE(man.find(status), std::string::npos) << status;
    // The footer: the package and its version.
    EXPECT_NE(man.find(std::string(".TH IIR1-RENDER 1 \"\" \"velmorin_iir1 ") + published::version + "\""),
              std::string::npos)
        << man.substr(0, 200);
}

// - reads standard input and writes standard output: a pipe in each
// direction gives the file render's samples, the summary then on
// standard error.
TEST(Conventions, PipesGiveTheFileRender)
{
    const std::string dir = scratchFolder("pipes");
    const std::string args = " --plugin '" + fx + "' --set Cutoff=700 --set 'LP coeff=-1' ";
    struct Case {
        const char* in;
        int format;
    };
    for (Case c :
         {Case{"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT}, Case{"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
          Case{"in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
          Case{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(c.in);
        const std::string in = dir + "/" + c.in;
        writeSound(in, interleave({testSignal(7000, 8), testSignal(7000, 9)}, 44100, c.format));
        ToolResult file = runShell("\"$TOOL\"" + args + "'" + in + "' '" + dir + "/file.au'");
        ASSERT_EQ(file.exitCode, 0) << file.err;
        // The tool's own status through the pipe, which reports the last command's.
        ToolResult piped =
            runShell("cat '" + in + "' | ( \"$TOOL\"" + args +
                     "- - --format au; echo \"status $?\" >&2 ) | cat > '" + dir + "/piped.au'");
        ASSERT_NE(piped.err.find("status 0\n"), std::string::npos) << piped.err;
        EXPECT_EQ(readSound(dir + "/piped.au").samples, readSound(dir + "/file.au").samples);
        EXPECT_NE(piped.err.find("standard input -> standard output"), std::string::npos) << piped.err;
        EXPECT_EQ(piped.out, "");
    }
    ToolResult aiff = runShell("( \"$TOOL\"" + args + "'" + dir +
                               "/in.wav' - --format aiff; echo \"status $?\" >&2 ) | cat > /dev/null");
    EXPECT_NE(aiff.err.find("status 2\n"), std::string::npos) << aiff.err;
    EXPECT_NE(
        aiff.err.find("cannot be written to standard output, which may be a pipe (its header is written "
                      "last); name one that can with --format wav, au, flac, mp3, opus, ogg or raw"),
        std::string::npos)
        << aiff.err;
}

// A path that names a pipe (bash's <(cat in.flac), a FIFO) reads as
// standard input does, FLAC included, which libsndfile cannot read as it
// comes.
TEST(Conventions, PathNamingAPipeReadsAsStandardInput)
{
    const std::string dir = scratchFolder("fifo-input");
    const std::string args = " --plugin '" + fx + "' -q --lowpass 2k ";
    for (const char* name : {"in.flac", "in.wav", "in.aiff"}) {
        SCOPED_TRACE(name);
        const std::string in = dir + "/" + name, fifo = dir + "/fifo";
        writeSound(in,
                   interleave({testSignal(5000, 3), testSignal(5000, 4)}, 44100,
                              (std::string(name) == "in.flac"      ? SF_FORMAT_FLAC
                                   : std::string(name) == "in.wav" ? SF_FORMAT_WAV
                                                                   : SF_FORMAT_AIFF) |
                                  SF_FORMAT_PCM_16));
        ASSERT_EQ(runShell("\"$TOOL\"" + args + "'" + in + "' '" + dir + "/file.au'").exitCode, 0);
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Bounded, so that a tool that waits on the pipe fails the test.
        ToolResult piped =
            runShell("cat '" + in + "' > '" + fifo + "' & cat=$!; timeout 60 \"$TOOL\"" + args + "'" + fifo +
                     "' '" + dir + "/piped.au'; status=$?; kill $cat 2>/dev/null; exit $status");
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(readSound(dir + "/piped.au").samples, readSound(dir + "/file.au").samples);
    }
}

// Raw (headerless) PCM is read with its rate, channels, encoding and depth
// given by the --in-* options: the render of the same samples with a
// header. .aifc is AIFF's other extension.
TEST(Reading, RawInputWithItsLayoutGivenAndAifc)
{
    const std::string dir = scratchFolder("raw-input");
    const Sound wav =
        interleave({testSignal(3000, 5), testSignal(3000, 6)}, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    writeSound(dir + "/in.wav", wav);
    Sound raw = wav;
    raw.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24;
    writeSound(dir + "/in.raw", raw);
    const std::vector<std::string> common = {"--plugin", fx, "-q", "--highpass", "300"};
    std::vector<std::string> header = common, headerless = common;
    header.insert(header.end(), {dir + "/in.wav", dir + "/a.wav"});
    headerless.insert(headerless.end(),
                      {"--in-rate", "22.05k", "--in-channels", "2", "--in-bits", "24", "--in-encoding",
                       "signed", dir + "/in.raw", dir + "/b.wav"});
    ASSERT_EQ(runTool(header).exitCode, 0);
    ToolResult r = runTool(headerless);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Sound a = readSound(dir + "/a.wav"), b = readSound(dir + "/b.wav");
    EXPECT_EQ(b.rate, 22050);
    EXPECT_EQ(b.channels, 2);
    EXPECT_EQ(b.format, a.format);
    EXPECT_EQ(b.samples, a.samples);

    ToolResult noRate = runTool({"--plugin", fx, "--in-channels", "2", dir + "/in.raw", dir + "/c.wav"});
    EXPECT_EQ(noRate.exitCode, 2);
    EXPECT_NE(noRate.err.find("--in-rate is needed"), std::string::npos) << noRate.err;

    ToolResult aifc = runTool({"--plugin", fx, "-q", dir + "/in.wav", dir + "/out.aifc"});
    ASSERT_EQ(aifc.exitCode, 0) << aifc.err;
    EXPECT_EQ(readSound(dir + "/out.aifc").format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
    ToolResult fromAifc = runTool({"--plugin", fx, "-q", dir + "/out.aifc", dir + "/d.wav"});
    EXPECT_EQ(fromAifc.exitCode, 0) << fromAifc.err;
}

}  // namespace
