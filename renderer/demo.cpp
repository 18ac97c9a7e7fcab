// SPDX-License-Identifier: MIT
// Each setting goes through a processor instance of its own, as a mono
// file does, with the same summary and output file as a rendered file.
#include "demo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio_file.h"
#include "demo_signal.h"
#include "output_format.h"
#include "plot.h"
#include "quantizer.h"
#include "render_file.h"
#include "restart_plot.h"
#include "settings.h"

namespace renderer {

namespace {

// Renders one test signal through a table of settings and writes a WAV file for each, a common
// response plot and a waveform plot of the automated sweep. runDemo checks the effect and the
// folder, then fills a DemoRun that the helpers only read. For each row, demoControls turns the
// table's text into controls, renderSetting renders and writes the audio, and addCurve or
// plotRestart follows where the row asks for it. The first step that fails ends the demo with its
// reason in *error; files written before it stay.
struct DemoSetting {
    const char* file;
    const char* key;  // empty: not plotted
    const char* label;
    std::vector<std::string> sets;
    const char* automate;  // a lane over the signal's length, "NAME=FROM,TO"; null: none
};

// The order of the rows is also the order of the curves in the plot. The sweep leaves Cutoff out
// of its sets because its lane supplies it, and its empty key keeps it out of the plot of fixed
// responses.
const DemoSetting demoSettings[] = {
    {"passthrough",
     "passthrough",
     "pass-through (In coeff 1, LP coeff 0)",
     {"Cutoff=1000", "Input coefficient=1", "Lowpass coefficient=0"},
     nullptr},
    {"lowpass-1kHz",
     "lowpass",
     "lowpass 1 kHz (In coeff 0, LP coeff 1)",
     {"Cutoff=1000", "Input coefficient=0", "Lowpass coefficient=1"},
     nullptr},
    {"highpass-1kHz",
     "highpass",
     "highpass 1 kHz (In coeff 1, LP coeff -1)",
     {"Cutoff=1000", "Input coefficient=1", "Lowpass coefficient=-1"},
     nullptr},
    {"sweep-lowpass",
     "",
     "lowpass, cutoff swept from 200 Hz to 8 kHz (In coeff 0, LP coeff 1)",
     {"Input coefficient=0", "Lowpass coefficient=1"},
     "Cutoff=200,8000"},
};

// 24 bits: the extensible form, as the WAV rules ask.
constexpr int wavFormat = SF_FORMAT_WAVEX | SF_FORMAT_PCM_24;

// Rounded to 24 bits here, as a rendered file is; samples holds the
// written levels afterwards.
bool writeWav(const std::string& path, std::vector<float>& samples, double rate, std::string* error)
{
    SF_INFO info{};
    info.samplerate = (int)rate;
    info.channels = 1;
    info.format = wavFormat;
    info.frames = (sf_count_t)samples.size();
    std::unique_ptr<SoundFile> sink = openForWriting(path, info, error);
    if (!sink)
        return false;
    std::vector<int32_t> integers(samples.size());
    // The bit depth comes from the same constant the file is opened with, so changing wavFormat
    // changes the rounding along with it.
    Quantizer(integerBits(wavFormat), false).quantize(samples.data(), integers.data(), samples.size());
    if (sf_writef_int(sink->file, integers.data(), (sf_count_t)samples.size()) !=
        (sf_count_t)samples.size()) {
        *error = "cannot write " + path + ": " + sf_strerror(sink->file);
        return false;
    }
    // An error that shows up only on closing still fails the setting.
    return sink->close(error);
}

// What every setting of the demo shares.
struct DemoRun {
    // Held by reference, so the effect has to outlive the run.
    const Effect& effect;
    int block;
    double rate;
    std::string dir;
    bool quiet;
    std::vector<float> signal;
    RenderReport signalReport;  // the signal, its levels and the format
};

std::string demoPath(const DemoRun& run, const std::string& name)
{
    return (std::filesystem::path(run.dir) / name).string();
}

// The setting's values, and its lane over the signal's length.
bool demoControls(const DemoRun& run, const DemoSetting& d, Controls* controls, std::string* error)
{
    if (!resolveSettings(run.effect, d.sets, &controls->settings, error))
        return false;
    if (!d.automate)
        return true;
    // Rewrites the table's short form as a lane with times in seconds. For a signal of 432000
    // samples at 48000 Hz, "Cutoff=200,8000" becomes "Cutoff=0:200,9:8000". The positions of '='
    // and ',' are not checked, so a row's automate text must contain both, in that order.
    const std::string a = d.automate;
    const size_t eq = a.find('='), comma = a.find(',');
    const std::string lane = a.substr(0, eq) + "=0:" + a.substr(eq + 1, comma - eq - 1) + "," +
        plainText((double)run.signal.size() / run.rate) + ":" + a.substr(comma + 1);
    controls->lanes.emplace_back();
    return parseLane(run.effect, lane, &controls->lanes.back(), error);
}

// Renders the signal with the controls into DIR/FILE.wav, with its summary.
bool renderSetting(const DemoRun& run, const DemoSetting& d, const Controls& controls,
                   std::vector<float>* out, std::string* error)
{
    // The reported time covers creating the instance, filtering, rounding and writing the file.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<EffectInstance> instance = run.effect.instantiate(run.rate, run.block, controls, error);
    if (!instance)
        return false;
    *out = run.signal;
    if (!instance->process(out->data(), out->size(), error))
        return false;
    const std::string path = demoPath(run, std::string(d.file) + ".wav");
    // writeWav rounds in place, so it works on a copy. *out keeps the effect's own output for
    // plotRestart, while the summary measures the rounded samples.
    std::vector<float> written = *out;
    if (!writeWav(path, written, run.rate, error))
        return false;
    // Starting from a copy of the shared report keeps the output levels of one setting out of the
    // next; the input levels hold for every setting, as the signal is the same.
    RenderReport report = run.signalReport;
    report.output.add(written.data(), written.size());
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.quiet)
        printSummary(stdout, "demo signal, " + std::string(d.label), path, report);
    return true;
}

// Adds one curve in two versions over the same frequencies: measured through the effect with these
// controls, and calculated from the filter values. The calculated one takes the settings and not
// the lanes, so it suits rows with a fixed cutoff.
bool addCurve(const DemoRun& run, const DemoSetting& d, const Controls& controls, Plot* plot,
              std::string* error)
{
    PlotCurve curve;
    curve.key = d.key;
    curve.label = d.label;
    if (!measureResponse(run.effect, controls, run.rate, run.block, plot->frequencies, &curve.measured,
                         error))
        return false;
    FilterValues values;
    filterValues(run.effect, controls.settings, &values);
    curve.ideal = idealResponse(values, run.rate, plot->frequencies);
    plot->curves.push_back(std::move(curve));
    return true;
}

// The sweep's waveform around its first block boundary after a quarter
// of a second, over the same signal with that block's cutoff held.
bool plotRestart(const DemoRun& run, const Controls& sweep, const std::vector<float>& swept,
                 std::string* error)
{
    const Lane& lane = sweep.lanes.front();
    // Rounds a quarter of a second up to a whole number of blocks. At 48000 Hz with blocks of 512,
    // 12000 / 512 = 23.4 becomes 24, so the boundary is sample 12288.
    const int64_t boundary = run.block * (int64_t)std::ceil(0.25 * run.rate / run.block);
    // Up to 192 samples are shown on either side; a boundary nearer the start than that shortens
    // both sides, so first cannot go below 0.
    const int64_t half = std::min<int64_t>(192, boundary), first = boundary - half;
    // A signal that ends before the window does gives no plot, and that does not count as a
    // failure.
    if (boundary + half > (int64_t)swept.size())
        return true;
    const double value = laneValue(lane, run.rate, boundary);
    Controls held;
    held.settings = sweep.settings;
    // The lane's value at the boundary becomes a plain setting and held gets no lanes, so this
    // second render has one cutoff from its first sample on.
    held.settings.push_back({lane.id, value});
    std::unique_ptr<EffectInstance> instance = run.effect.instantiate(run.rate, run.block, held, error);
    // Rendering starts at sample 0, so the filter has the whole history behind it at the boundary,
    // and stops where the window ends. That is why heldOut.end() below matches the end of the
    // swept range.
    std::vector<float> heldOut(run.signal.begin(), run.signal.begin() + boundary + half);
    if (!instance || !instance->process(heldOut.data(), heldOut.size(), error))
        return false;
    RestartPlot plot;
    plot.title = run.effect.name() + ": the swept lowpass at a block boundary (blocks of " +
        std::to_string(run.block) + " samples, " + plainText(run.rate / 1000) + " kHz)";
    plot.sampleRate = run.rate;
    plot.first = first;
    plot.boundary = boundary;
    plot.swept.assign(swept.begin() + first, swept.begin() + boundary + half);
    plot.held.assign(heldOut.begin() + first, heldOut.end());
    plot.heldLabel =
        "cutoff held at " + plainText(std::round(run.effect.toPlain(lane.id, value))) + " Hz: no change sent";
    const std::string stem = demoPath(run, "sweep-restart");
    if (!writeRestartPlot(plot, stem, error))
        return false;
    if (!run.quiet)
        std::printf("restart at a block boundary: %s.png, %s.svg, %s.csv\n", stem.c_str(), stem.c_str(),
                    stem.c_str());
    return true;
}

}  // namespace

bool runDemo(const Effect& effect, int block, double rate, const std::string& dir, bool quiet,
             std::string* error)
{
    // Checked before the folder is created, so an unsuitable effect leaves nothing on disk. The
    // names are those the table's settings use.
    if (!effect.find("Cutoff") || !effect.find("Input coefficient") || !effect.find("Lowpass coefficient")) {
        *error = "the demo needs the parameters Cutoff, Input coefficient and Lowpass coefficient, which " +
            effect.name() + " does not have";
        return false;
    }
    std::error_code ec;
    // With the error code this call reports instead of throwing, and a folder that already exists
    // is no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create the folder " + dir + ": " + ec.message();
        return false;
    }
    // The values follow the order of DemoRun's fields; the report comes last and is filled in
    // below, once the signal's length is known.
    DemoRun run{effect, block, rate, dir, quiet, demoSignal(rate), {}};
    run.signalReport.frames = (int64_t)run.signal.size();
    run.signalReport.channels = 1;
    run.signalReport.sampleRate = rate;
    run.signalReport.format = describeFormat(wavFormat);
    run.signalReport.integer = true;
    run.signalReport.input.add(run.signal.data(), run.signal.size());
    Plot plot;
    plot.sampleRate = rate;
    plot.frequencies = responseFrequencies(rate);
    plot.title = effect.name() + " at " + plainText(rate / 1000) + " kHz: three settings";
    // Has to match the Cutoff=1000 of the three plotted rows.
    plot.cutoffs = {1000};
    for (const DemoSetting& d : demoSettings) {
        Controls controls;
        std::vector<float> out;
        // The order matters: demoControls fills the controls the others use, and renderSetting
        // fills out, which plotRestart reads. Evaluation stops at the first failure, whose reason
        // is then in *error.
        if (!demoControls(run, d, &controls, error) || !renderSetting(run, d, controls, &out, error) ||
            (*d.key && !addCurve(run, d, controls, &plot, error)) ||
            (d.automate && !plotRestart(run, controls, out, error)))
            return false;
    }
    const std::string stem = demoPath(run, "responses");
    if (!writePlot(plot, stem, error))
        return false;
    if (!quiet)
        std::printf("responses: %s.png, %s.svg, %s.csv\n", stem.c_str(), stem.c_str(), stem.c_str());
    return true;
}

}  // namespace renderer
