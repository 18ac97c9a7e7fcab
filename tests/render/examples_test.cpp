// SPDX-License-Identifier: MIT
// Every example in the help and the manual page, run as a user types it
// (in a folder of its files, with the plug-in and presets in the user's
// folders), does what its words say: the gain of tones well below and well
// above the cutoff, measured on the file it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

enum class Does { lowpass, highpass, passThrough, lowpassSweep };

struct Example {
    const char* line;  // as the help or the manual page shows it
    const char* in;
    const char* out;
    Does does;
    double cutoff;  // Hz; for the sweep, the 2 kHz tone it measures
};

const Example examples[] = {
    {"iir1-render --lowpass 8k in.wav lp.wav", "in.wav", "lp.wav", Does::lowpass, 8000},
    {"iir1-render --set Cutoff=8k --set \"In coeff=0\" --set \"LP coeff=1\" in.wav lp.wav", "in.wav",
     "lp.wav", Does::lowpass, 8000},
    {"iir1-render --highpass 80 in.wav hp.wav", "in.wav", "hp.wav", Does::highpass, 80},
    {"iir1-render --set Cutoff=80 --set \"In coeff=1\" --set \"LP coeff=-1\" in.wav hp.wav", "in.wav",
     "hp.wav", Does::highpass, 80},
    {"iir1-render --lowpass 8k song.wav song-lowpass.wav", "song.wav", "song-lowpass.wav", Does::lowpass,
     8000},
    {"iir1-render --highpass 80 voice.wav voice-highpass.wav", "voice.wav", "voice-highpass.wav",
     Does::highpass, 80},
    {"iir1-render --set Cutoff=500 --set \"In coeff=0\" --set \"LP coeff=1\" in.flac out.flac", "in.flac",
     "out.flac", Does::lowpass, 500},
    {"iir1-render --preset \"Highpass 80 Hz (rumble cut)\" voice.wav voice-clean.wav", "voice.wav",
     "voice-clean.wav", Does::highpass, 80},
    {"iir1-render --automate \"Cutoff=0:200,10:8000\" --set \"In coeff=0\" --set \"LP coeff=1\" in.wav "
     "sweep.wav",
     "in.wav", "sweep.wav", Does::lowpassSweep, 2000},
    {"cat in.wav | iir1-render --preset \"Lowpass 1 kHz\" - - --format flac > out.flac", "in.wav", "out.flac",
     Does::lowpass, 1000},
    {"iir1-render --set \"Cutoff=8 kHz\" --set \"In coeff=0\" --set \"LP coeff=1\" song.mp3 song.wav",
     "song.mp3", "song.wav", Does::lowpass, 8000},
    {"iir1-render --preset \"Highpass 80 Hz (rumble cut)\" --bitrate 192 voice.wav voice.mp3", "voice.wav",
     "voice.mp3", Does::highpass, 80},
    {"iir1-render -b 16 in.flac - --format wav | aplay", "in.flac", "aplay.wav", Does::passThrough, 1000},
};

constexpr int rate = 48000;

// Tones an eighth of each cutoff below and eight times above it (at most
// a third of the rate), and the sweep's 2 kHz, 0.05 each.
std::vector<double> toneFrequencies()
{
    std::set<double> f;
    for (const Example& e : examples) {
        f.insert(e.cutoff / 8);
        f.insert(std::fmin(e.cutoff * 8, rate / 3.0));
        f.insert(e.cutoff);
    }
    return {f.begin(), f.end()};
}

std::vector<float> tones(double seconds)
{
    const std::vector<double> frequencies = toneFrequencies();
    std::vector<float> x((size_t)(seconds * rate));
    for (size_t i = 0; i < x.size(); i++) {
        double v = 0;
        for (double f : frequencies)
            v += 0.05 * std::sin(2 * M_PI * f * (double)i / rate);
        x[i] = (float)v;
    }
    return x;
}

// The amplitude of the tone at f in [from, to) seconds of the first
// channel, Hann-windowed so that the other tones do not leak in.
double amplitude(const Sound& s, double f, double from, double to)
{
    const size_t a = (size_t)(from * s.rate), b = std::min((size_t)(to * s.rate), (size_t)s.frames());
    double re = 0, im = 0, weights = 0;
    for (size_t i = a; i < b; i++) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double)(i - a) / (double)(b - a));
        const double x = s.samples[i * s.channels];
        re += w * x * std::cos(2 * M_PI * f * (double)i / s.rate);
        im += w * x * std::sin(2 * M_PI * f * (double)i / s.rate);
        weights += w;
    }
    return 2 * std::hypot(re, im) / weights;
}

// The gain in dB of the tone at f from IN to OUT over [from, to) seconds.
double gain(const Sound& in, const Sound& out, double f, double from, double to)
{
    return 20 * std::log10(amplitude(out, f, from, to) / amplitude(in, f, from, to));
}

void expectItDoesWhatItSays(const Example& e, const Sound& in, const Sound& out)
{
    const double end = (double)in.frames() / in.rate;
    const double low = e.cutoff / 8, high = std::fmin(e.cutoff * 8, rate / 3.0);
    // Lossy files are measured away from their ends (encoder delay, padding).
    const double from = 0.25, to = end - 0.25;
    switch (e.does) {
    case Does::lowpass:
        EXPECT_NEAR(gain(in, out, low, from, to), 0, 1) << "passed below the cutoff";
        EXPECT_LT(gain(in, out, high, from, to), -8) << "cut above the cutoff";
        break;
    case Does::highpass:
        EXPECT_LT(gain(in, out, low, from, to), -8) << "cut below the cutoff";
        EXPECT_NEAR(gain(in, out, high, from, to), 0, 1) << "passed above the cutoff";
        break;
    case Does::passThrough:
        EXPECT_NEAR(gain(in, out, low, from, to), 0, 0.1);
        EXPECT_NEAR(gain(in, out, high, from, to), 0, 0.1);
        break;
    case Does::lowpassSweep:
        // The cutoff rises from 200 Hz (about 300 Hz after 1.2 s) to 8 kHz
        // (about 5 kHz from 8.8 s).
        EXPECT_LT(gain(in, out, e.cutoff, from, 1.2), -10) << "cut while the cutoff is low";
        EXPECT_NEAR(gain(in, out, e.cutoff, end - 1.2, to), 0, 1.5) << "passed once the cutoff is high";
        break;
    }
}

// The examples as the help and the manual page show them.
std::vector<std::string> shownExamples()
{
    std::vector<std::string> shown;
    const std::string help = runTool({"--help"}).out;
    size_t at = help.find("\nExamples: ");
    EXPECT_NE(at, std::string::npos) << help;
    for (at = help.find('\n', at + 1) + 1; at < help.size() && help.compare(at, 12, "iir1-render ") == 0;
         at = help.find('\n', at) + 1)
        shown.push_back(help.substr(at, help.find('\n', at) - at));
    std::string man = readText(MAN_PAGE);
    for (size_t dash; (dash = man.find("\\-")) != std::string::npos;)
        man.replace(dash, 2, "-");
    const size_t from = man.find(".SH EXAMPLES\n.nf\n"), to = man.find("\n.fi\n", from);
    EXPECT_NE(from, std::string::npos);
    for (at = man.find(".nf\n", from) + 4; at < to; at = man.find('\n', at) + 1)
        shown.push_back(man.substr(at, man.find('\n', at) - at));
    return shown;
}

// The user's folders: the tool and a stand-in player on the PATH, the
// plug-in and its factory presets in ~/.vst3, the examples' input files.
std::string exampleFolder()
{
    const std::string dir = scratchFolder("examples");
    fs::create_directories(dir + "/home/.vst3/presets/Velmorin");
    fs::create_directories(dir + "/bin");
    fs::create_symlink(RENDER_TOOL, dir + "/bin/iir1-render");
    writeText(dir + "/bin/aplay", "#!/bin/sh\ncat > aplay.wav\n");
    fs::permissions(dir + "/bin/aplay", fs::perms::owner_all);
    fs::create_directory_symlink(fs::absolute(testhost::fxModule.bundle),
                                 dir + "/home/.vst3/" +
                                     fs::path(testhost::fxModule.bundle).filename().string());
    fs::remove(dir + "/home/.vst3/presets/Velmorin");
    fs::create_directory_symlink(std::string(PRESETS_DIR) + "/Velmorin",
                                 dir + "/home/.vst3/presets/Velmorin");
    const std::vector<float> shortTones = tones(2);
    writeSound(dir + "/song.wav",
               interleave({shortTones, shortTones}, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    writeSound(dir + "/voice.wav", interleave({shortTones}, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    writeSound(dir + "/in.flac", interleave({shortTones}, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
    writeSound(dir + "/song.mp3", interleave({shortTones}, rate, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    writeSound(dir + "/in.wav", interleave({tones(10)}, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    return dir;
}

TEST(Examples, EveryExampleShownDoesWhatItsWordsSay)
{
    const std::vector<std::string> shown = shownExamples();
    std::set<std::string> measured;
    for (const Example& e : examples)
        measured.insert(e.line);
    for (const std::string& line : shown)
        EXPECT_TRUE(measured.count(line)) << "an example with no measure here: " << line;
    const std::set<std::string> shownSet(shown.begin(), shown.end());
    const std::string dir = exampleFolder();
    for (const Example& e : examples) {
        SCOPED_TRACE(e.line);
        EXPECT_TRUE(shownSet.count(e.line)) << "no longer shown";
        ToolResult r = runShell("cd '" + dir + "' && export HOME='" + dir + "/home' PATH='" + dir +
                                "/bin':\"$PATH\" && " + e.line + " && echo status 0");
        ASSERT_NE(r.out.find("status 0\n"), std::string::npos) << r.err;
        expectItDoesWhatItSays(e, readSound(dir + "/" + e.in), readSound(dir + "/" + e.out));
    }
}

}  // namespace
