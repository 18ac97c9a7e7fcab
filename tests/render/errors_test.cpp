// SPDX-License-Identifier: MIT
// Every failure says what went wrong, ends with the documented exit code,
// leaves an existing output as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

// Stands in the output file before the tool runs and is compared afterwards. It is plain text, not
// audio, so even a render that succeeded by mistake would show up as a change.
constexpr const char* precious = "an earlier render, to be kept";

// One run of the tool that must fail. The tests below share nothing between cases: each row gets
// its own folder, so rows can be added, removed or reordered freely.
struct ErrorCase {
    // Becomes part of the test's name and of the scratch folder's. GoogleTest takes only letters,
    // digits and underscores here, and no name twice.
    const char* name;
    // A placeholder counts only at the very start of an argument: "$DIR/none.vstpreset" is
    // expanded, while "Cutoff=$IN" would reach the tool as it stands.
    std::vector<std::string> args;  // $IN, $OUT, $DIR replaced
    // 1 when files, the plug-in or the rendering fail, 2 for bad usage, as the help text checked
    // further down promises.
    int exitCode;
    // Fragments rather than whole messages, because the full text can hold paths that differ from
    // run to run. Their order in the output is not checked.
    std::vector<const char*> messages;  // each somewhere in standard error
};

// Test names and failure messages show the case by its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Must stay above the table: objects in one file are initialised from top to bottom, and the rows
// copy this string into their arguments.
const std::string fx = testhost::fxModule.bundle;

// Rates and channel counts in the messages come from the files the test writes: $IN is mono at
// 48000 Hz, hence "MP3 at 48000 Hz", while in96k.wav and in3.wav supply the 96000 Hz and the 3
// channels. Changing those files means changing these rows. Rows that name another output, such as
// $DIR/out.mp3, rely on the folder listing to show that nothing was created.
const ErrorCase errorCases[] = {
    {"missingInput",
     {"--plugin", fx, "$DIR/missing.wav", "$OUT"},
     1,
     {"cannot read ", "/missing.wav: No such file or directory"}},
    {"folderAsInput", {"--plugin", fx, "$DIR", "$OUT"}, 1, {"it is a folder"}},
    {"notAudio", {"--plugin", fx, "$DIR/notes.txt", "$OUT"}, 1, {"/notes.txt as audio: "}},
    {"unknownParameter",
     {"--plugin", fx, "--set", "Resonance=2", "$IN", "$OUT"},
     2,
     {"unknown parameter \"Resonance\"", "the parameters are:", "\n  Cutoff\n",
      "\n  Input coefficient (In coeff)\n", "\n  Lowpass coefficient (LP coeff)"}},
    {"valueAboveRange",
     {"--plugin", fx, "--set", "Cutoff=50000", "$IN", "$OUT"},
     2,
     {"Cutoff=50000 is outside its range, 20 to 20000 Hz"}},
    {"valueBelowRange",
     {"--plugin", fx, "--set", "LP coeff=-1.5", "$IN", "$OUT"},
     2,
     {"Lowpass coefficient=-1.5 is outside its range, -1 to 1"}},
    {"valueNotANumber",
     {"--plugin", fx, "--set", "Cutoff=loud", "$IN", "$OUT"},
     2,
     {"Cutoff: \"loud\" is not a number (in Hz, kHz, k)"}},
    {"wrongUnit",
     {"--plugin", fx, "--set", "Cutoff=1 ms", "$IN", "$OUT"},
     2,
     {"Cutoff: \"1 ms\" is not a number (in Hz, kHz, k)"}},
    {"moduleNotALibrary", {"--plugin", "$DIR/notes.txt", "$IN", "$OUT"}, 1, {"cannot load ", "notes.txt: "}},
    {"moduleWithoutFactory",
     {"--plugin", STUB_NO_FACTORY_BUNDLE, "$IN", "$OUT"},
     1,
     {"is not a VST3 module: it exports no GetPluginFactory"}},
    {"instrument",
     {"--plugin", STUB_INSTRUMENT_BUNDLE, "$IN", "$OUT"},
     1,
     {"\"Stub instrument\" is not an effect (its sub-categories are \"Instrument|Synth\")"}},
    {"stereoOnlyEffect",
     {"--plugin", STUB_STEREO_BUNDLE, "$IN", "$OUT"},
     1,
     {"\"Stub stereo effect\" is not a mono effect: it refuses one mono input and one mono output"}},
    {"bundleWithoutModule",
     {"--plugin", "$DIR/empty.vst3", "$IN", "$OUT"},
     1,
     {"has no module for this machine"}},
    {"noSuchPlugInName",
     {"--plugin", "no_such_plugin", "$IN", "$OUT"},
     1,
     {"no plug-in no_such_plugin.vst3 in the folders hosts search:", "/usr/lib/vst3", "/usr/local/lib/vst3"}},
    {"outputFolderMissing", {"--plugin", fx, "$IN", "$DIR/no/such/out.wav"}, 1, {"cannot create a file in "}},
    {"outputIsAFolder", {"--plugin", fx, "$IN", "$DIR"}, 1, {"it is a folder"}},
    {"noFiles", {"--plugin", fx}, 2, {"need an input and an output file (try 'iir1-render --help')\n"}},
    {"unknownExtension",
     {"--plugin", fx, "$IN", "$DIR/out.wave"},
     2,
     {"cannot tell the format to write from the extension of ", "(.wave); the known extensions: ", " .aiff ",
      " .flac ", " .wav ", "(or name one with --format)"}},
    {"unknownFormatName",
     {"--plugin", fx, "--format", "mp9", "$IN", "$OUT"},
     2,
     {"--format mp9 names no format"}},
    {"formatWithoutFiles",
     {"--format", "au", "--response", "$DIR/plot"},
     2,
     {"--format, --bits, --encoding, --bitrate, --dither, --in-place"}},
    {"unknownPresetName",
     {"--plugin", fx, "--preset", "No such preset", "$IN", "$OUT"},
     2,
     {"no preset \"No such preset\" for "}},
    {"bitsForMp3", {"--plugin", fx, "-b", "16", "$IN", "$DIR/out.mp3"}, 2, {"MP3 (MPEG Layer III) is lossy"}},
    {"bitsNotADepth", {"--bits", "20", "$IN", "$OUT"}, 2, {"--bits wants 8, 16, 24, 32 or 64"}},
    {"unknownEncoding", {"-e", "dsd", "$IN", "$OUT"}, 2, {"--encoding dsd is none of signed-integer"}},
    {"floatInFlac",
     {"--plugin", fx, "-e", "float", "$IN", "$DIR/out.flac"},
     2,
     {"FLAC cannot hold 32-bit float"}},
    {"unsignedSixteen", {"-e", "unsigned", "-b", "16", "$IN", "$OUT"}, 2, {"does not go with --encoding"}},
    {"bitrateForFlac",
     {"--bitrate", "128", "$IN", "$DIR/out.flac"},
     2,
     {"--bitrate applies to MP3 and Opus output, not to FLAC"}},
    {"bitrateForVorbis",
     {"--bitrate", "128", "$IN", "$DIR/out.ogg"},
     2,
     {"libsndfile writes Ogg Vorbis at a quality, not a bit rate"}},
    {"bitrateNotANumber", {"--bitrate", "fast", "$IN", "$DIR/out.mp3"}, 2, {"--bitrate wants a bit rate"}},
    {"aiffToStandardOutput",
     {"--plugin", fx, "$IN", "-", "--format", "aiff"},
     2,
     {"cannot be written to standard output", "--format wav, au, flac, mp3, opus, ogg or raw"}},
    {"mp3AtARateItLacks",
     {"--plugin", fx, "$DIR/in96k.wav", "$DIR/out.mp3"},
     1,
     {"MP3 takes the sample rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 Hz, not "
      "96000 Hz"}},
    {"opusAtARateItLacks",
     {"--plugin", fx, "$DIR/in96k.wav", "$DIR/out.opus"},
     1,
     {"Opus takes the sample rates 8000, 12000, 16000, 24000, 48000 Hz, not 96000 Hz"}},
    // An option the output cannot honour is bad usage (2, with the hint),
    // however the container was chosen: by extension, by --format, as IN's
    // for an OUT without extension or for -.
    {"mp3BitrateForItsRate",
     {"--plugin", fx, "--bitrate", "144", "$IN", "$DIR/out.mp3"},
     2,
     {"MP3 at 48000 Hz takes the bit rates 32, 40, ", "(try 'iir1-render --help')"}},
    {"mp3LowBitrateForItsRate",
     {"--plugin", fx, "--bitrate", "8", "$IN", "$DIR/out.mp3"},
     2,
     {"MP3 at 48000 Hz takes the bit rates 32, 40, ", "not 8 kbit/s (try 'iir1-render --help')"}},
    {"bitsForMp3WithoutExtension",
     {"--plugin", fx, "-b", "16", "$DIR/in.mp3", "$DIR/noext"},
     2,
     {"MP3 (MPEG Layer III) is lossy", "(try 'iir1-render --help')"}},
    {"uLawForFlacWithoutExtension",
     {"--plugin", fx, "-e", "u-law", "$DIR/in.flac", "$DIR/noext"},
     2,
     {"FLAC cannot hold u-law (try 'iir1-render --help')"}},
    {"bitrateForWavWithoutExtension",
     {"--plugin", fx, "--bitrate", "128", "$IN", "$DIR/noext"},
     2,
     {"--bitrate applies to MP3 and Opus output, not to WAV", "(try 'iir1-render --help')"}},
    {"aiffInputToStandardOutput",
     {"--plugin", fx, "$DIR/in.aiff", "-"},
     2,
     {"cannot be written to standard output", "(try 'iir1-render --help')"}},
    {"mp3BitrateAboveAny",
     {"--plugin", fx, "--bitrate", "500", "$IN", "$DIR/out.mp3"},
     2,
     {"MP3 takes 8 to 320 kbit/s", "(try 'iir1-render --help')"}},
    {"mp3WithThreeChannels",
     {"--plugin", fx, "$DIR/in3.wav", "$DIR/out.mp3"},
     1,
     {"MP3 holds mono or stereo, not 3 channels"}},
    {"hexadecimalValue",
     {"--plugin", fx, "--set", "Cutoff=0x100", "$IN", "$OUT"},
     2,
     {"Cutoff: \"0x100\" is refused: hexadecimal is not taken"}},
    {"notANumberValue",
     {"--plugin", fx, "--set", "LP coeff=nan", "$IN", "$OUT"},
     2,
     {"\"nan\" is refused: infinity and NaN are no values"}},
    {"infiniteRate",
     {"--rate", "-inf", "--response", "$DIR/plot"},
     2,
     {"--rate wants a sample rate from 8000 to 768000 Hz, not \"-inf\" (infinity and NaN are no values"}},
    {"hexadecimalTime",
     {"--plugin", fx, "--automate", "Cutoff=0x1:100", "$IN", "$OUT"},
     2,
     {"(hexadecimal is not taken"}},
    {"lowpassAndHighpass",
     {"--lowpass", "1k", "--highpass", "100", "$IN", "$OUT"},
     2,
     {"--highpass after --lowpass: each sets all three parameters"}},
    {"noSuchPresetFile",
     {"--plugin", fx, "--preset", "$DIR/none.vstpreset", "$IN", "$OUT"},
     1,
     {"cannot read the preset ", "none.vstpreset: No such file or directory"}},
    {"threeFiles", {"$IN", "$OUT", "$OUT"}, 2, {"too many files"}},
    {"unknownOption", {"--loud", "$IN", "$OUT"}, 2, {"unknown option --loud"}},
    {"blockZero",
     {"--block", "0", "$IN", "$OUT"},
     2,
     {"--block wants a whole number of samples from 1 to 65536"}},
    {"blockMissing", {"$IN", "$OUT", "--block"}, 2, {"--block needs a value"}},
    {"setWithoutValue", {"--set", "Cutoff", "$IN", "$OUT"}, 2, {"--set wants NAME=VALUE"}},
    {"rateWithFiles", {"--rate", "44100", "$IN", "$OUT"}, 2, {"--rate does not apply to files"}},
    {"rateTooLow", {"--rate", "100", "--response", "$DIR/plot"}, 2, {"--rate wants a sample rate"}},
    {"demoWithSettings", {"--demo", "$DIR/demo", "--set", "Cutoff=100"}, 2, {"--demo chooses its own"}},
    {"listWithFiles", {"--list", "$IN", "$OUT"}, 2, {"--list takes no files"}},
};

// Needs no members: the row arrives through GetParam(), and the files are made in the test body
// because the folder is named after the case.
class Errors : public ::testing::TestWithParam<ErrorCase> { };

// Writes every input any row may name, lists the folder, runs the tool once, then checks the exit
// code, the message, the old output and the listing. Every row gets all the files, so a new row
// needs code here only if it wants a new kind of input.
TEST_P(Errors, MessageExitCodeAndOutputUntouched)
{
    const ErrorCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("error-") + c.name);
    writeSound(dir + "/in.wav", interleave({testSignal(3000, 1)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // A rate above those that MP3 and Opus take, so the failure comes from the file itself and not
    // from an option, and the code is 1.
    writeSound(dir + "/in96k.wav", interleave({testSignal(300, 1)}, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::vector<float> s = testSignal(300, 2);
    // One channel more than MP3 can hold; the same signal three times will do, as only the count
    // matters.
    writeSound(dir + "/in3.wav", interleave({s, s, s}, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // This file and the next two lend their container to an output that has no extension or is
    // "-", which is how those rows reach the MP3, FLAC and AIFF checks.
    writeSound(dir + "/in.mp3", interleave({s}, 48000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    writeSound(dir + "/in.flac", interleave({s}, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    writeSound(dir + "/in.aiff", interleave({s}, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16));
    writeText(dir + "/out.wav", precious);
    // Serves twice: as an input that is no audio and as a module that is no library.
    writeText(dir + "/notes.txt", "not audio, not a library\n");
    // A folder with a bundle's extension and nothing inside, for the row that finds no module for
    // this machine.
    mkdir((dir + "/empty.vst3").c_str(), 0755);
    // Taken after the last input is written and before the tool starts; a file created later in
    // the setup would count as one the tool left behind.
    const std::vector<std::string> before = folderEntries(dir);

    std::vector<std::string> args;
    // A copy, since the placeholder is replaced in place and the table is const.
    for (std::string a : c.args) {
        // Only the first pair names its type: the list's element type is deduced from it, and the
        // bare braces that follow could not supply one. With "$DIR/missing.wav", the first four
        // characters match the key and the rest, "/missing.wav", is appended to the folder's path.
        for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", dir + "/in.wav"},
                                  {"$OUT", dir + "/out.wav"},
                                  {"$DIR", dir}})
            if (a.rfind(key, 0) == 0)
                a = value + a.substr(key.size());
        args.push_back(a);
    }
    ToolResult r = runTool(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // A position of 0 means that standard error begins with the tool's name, so nothing may be
    // printed before the message.
    EXPECT_EQ(r.err.rfind("iir1-render: ", 0), 0u) << r.err;
    for (const char* m : c.messages)
        EXPECT_NE(r.err.find(m), std::string::npos) << "wanted: " << m << "\ngot: " << r.err;
    // The listing below compares names only, so an output that was truncated or rewritten under
    // its own name is caught here.
    EXPECT_EQ(readText(dir + "/out.wav"), precious);
    EXPECT_EQ(folderEntries(dir), before) << "nothing added, nothing removed";
}

// Without this generator the cases would be numbered, and a failure would not tell which row it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, HelpIsNoError)
{
    ToolResult r = runTool({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: iir1-render"), std::string::npos);
    // Compared word for word, line breaks included: these are the codes the table relies on, so
    // rewrapping the help text fails here too.
    EXPECT_NE(r.out.find("Exit status: 0 done (also after a warning), 1 failed (files, plug-in,\n"
                         "rendering), 2 bad usage (options, names, values, extensions, presets),\n"
                         "128 + N when stopped by signal N (130 for Ctrl-C).\n"),
              std::string::npos);
}

// A usage mistake is one line that says what is wrong and where to look.
TEST(Errors, UsageErrorIsOneLine)
{
    // No files, an unknown option, too many files, an option without its value, and files given to
    // --list. Nothing creates a, b or c here: the run must fail for the number of names with 2,
    // not for a missing file with 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--bogus"}, {"a", "b", "c"}, {"--block"}, {"--list", "in.wav", "out.wav"}}) {
        ToolResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // The first line break must be the last character, which makes it exactly one line. For
        // empty output both sides equal npos and this passes; the next check then fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(" (try 'iir1-render --help')\n"), std::string::npos) << r.err;
    }
}

// A render stopped by a signal while it writes: the input is a pipe that
// the test feeds, so the render is certainly under way when it is stopped.
TEST(Errors, InterruptedRenderLeavesTheOldOutputAndNoTemporaryFile)
{
    const std::string dir = scratchFolder("interrupted");
    writeText(dir + "/out.wav", precious);
    const std::string fifo = dir + "/in.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Returns while the tool is still running. Its output goes beside the folder, not into it,
    // because the listing at the end allows only two names.
    const int pid = startTool({"--plugin", fx, "--block", "64", fifo, dir + "/out.wav"},
                              dir + "/../interrupted.out", dir + "/../interrupted.err");
    ASSERT_GT(pid, 0);

    // A float WAV header with the largest length, then samples for as long as needed.
    // Opened without blocking, so that a tool that never reads fails the
    // test instead of hanging it.
    int fd = -1;
    // Opening a pipe for writing without blocking fails until someone has it open for reading.
    // 1000 tries 10 ms apart give the tool about 10 seconds.
    for (int i = 0; i < 1000 && fd < 0; i++) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0) << "the tool never opened its input";
    // Blocking again from here on, so that a full pipe makes fwrite wait for the tool instead of
    // failing with part of a block written.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* writer = fdopen(fd, "wb");
    ASSERT_NE(writer, nullptr);
    // Writes the bytes in the machine's own order, which is the order WAV wants on a little-endian
    // machine.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, writer); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, writer); };
    std::fputs("RIFF", writer);
    u32(0xFFFFFFF0u);
    std::fputs("WAVEfmt ", writer);
    // The size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(48000);
    // Bytes per second: 48000 frames of one 4-byte sample, 192000. The frame size and the bits per
    // sample after it must agree with this.
    u32(48000 * 4);
    u16(4);
    u16(32);
    std::fputs("data", writer);
    // 4294967232 bytes are 1073741808 samples, over six hours at 48000 Hz, so the input cannot run
    // out before the signal comes.
    u32(0xFFFFFFC0u);
    const std::vector<float> block = testSignal(4800, 9);
    bool sawTemporary = false;
    // Each round feeds 4800 samples, a tenth of a second of sound, then looks for the temporary
    // file. At most 400 rounds, 40 seconds of sound, are sent.
    for (int i = 0; i < 400 && !sawTemporary; i++) {
        std::fwrite(block.data(), sizeof(float), block.size(), writer);
        // Pushes the samples into the pipe now; left in the stream's buffer they would not reach
        // the tool before the folder is looked at.
        std::fflush(writer);
        // The temporary file sits beside the output, under a name that starts with ".out.wav.".
        // Seeing it proves that there is something to clean up when the signal arrives.
        for (const std::string& name : folderEntries(dir))
            sawTemporary |= name.rfind(".out.wav.", 0) == 0;
        if (!sawTemporary)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Does not end the test, so that the tool is still stopped and waited for below.
    EXPECT_TRUE(sawTemporary) << "the render never started writing";
    // Once the tool is gone the pipe has no reader, and a write by fclose would raise SIGPIPE and
    // end the whole test program. The setting stays for the rest of the process.
    signal(SIGPIPE, SIG_IGN);
    // Sent while the pipe is still open: closing it first would give the tool an end of input, and
    // it might finish or fail for that reason instead.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Closed before the wait, so that a tool still reading meets the end of its input rather than
    // keeping both sides waiting.
    std::fclose(writer);
    ToolResult r = waitTool(pid, dir + "/../interrupted.out", dir + "/../interrupted.err");
    // The tool must end by the signal itself and not by an ordinary exit; a shell shows this as
    // 128 + 15 = 143, as the help says.
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
    EXPECT_EQ(r.err, "iir1-render: terminated (SIGTERM); an existing output file is left as it was\n");
    EXPECT_EQ(readText(dir + "/out.wav"), precious);
    // The pipe and the old output are all that may remain; the temporary file seen above must be
    // gone.
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"in.wav", "out.wav"}));
}

}  // namespace
