// SPDX-License-Identifier: MIT
// Each setting goes through a processor instance of its own, as a mono
// file does, with the same summary and output file as a rendered file.
#include "demo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "audio_file.h"
#include "demo_signal.h"
#include "plot.h"
#include "quantizer.h"
#include "render_file.h"
#include "settings.h"

namespace renderer {

namespace {

struct DemoSetting {
    const char* file;
    const char* key;  // empty: not plotted
    const char* label;
    std::vector<std::string> sets;
    const char* automate;  // a lane over the signal's length, "NAME=FROM,TO"; null: none
};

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

constexpr int wavFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_24;

// Rounded to 24 bits here, as a rendered file is; samples holds the
// written levels afterwards.
bool writeWav(const std::string& path, std::vector<float>& samples, double rate, std::string* error)
{
    SF_INFO info{};
    info.samplerate = (int)rate;
    info.channels = 1;
    info.format = wavFormat;
    std::unique_ptr<SoundFile> sink = openForWriting(path, info, error);
    if (!sink)
        return false;
    std::vector<int32_t> integers(samples.size());
    Quantizer(integerBits(wavFormat), false).quantize(samples.data(), integers.data(), samples.size());
    if (sf_writef_int(sink->file, integers.data(), (sf_count_t)samples.size()) !=
        (sf_count_t)samples.size()) {
        *error = "cannot write " + path + ": " + sf_strerror(sink->file);
        return false;
    }
    return sink->close(error);
}

// The parameters the settings name, and the folder to write into.
bool prepareDemo(const Effect& effect, const std::string& dir, std::string* error)
{
    if (!effect.find("Cutoff") || !effect.find("Input coefficient") || !effect.find("Lowpass coefficient")) {
        *error = "the demo needs the parameters Cutoff, Input coefficient and Lowpass coefficient, which " +
            effect.name() + " does not have";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create the folder " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

// A setting's values, and its lane over the signal's length if it has one.
bool demoControls(const Effect& effect, const DemoSetting& d, double seconds, Controls* controls,
                  std::string* error)
{
    if (!resolveSettings(effect, d.sets, &controls->settings, error))
        return false;
    if (!d.automate)
        return true;
    const std::string a = d.automate;
    const size_t eq = a.find('='), comma = a.find(',');
    const std::string lane = a.substr(0, eq) + "=0:" + a.substr(eq + 1, comma - eq - 1) + "," +
        plainText(seconds) + ":" + a.substr(comma + 1);
    controls->lanes.emplace_back();
    return parseLane(effect, lane, &controls->lanes.back(), error);
}

// What every setting's render shares.
struct DemoRun {
    const Effect& effect;
    int block;
    double rate;
    const std::string& dir;
    bool quiet;
    std::vector<float> signal;
    RenderReport signalReport;  // the signal, its levels and the format
};

// One setting rendered into its file, its summary printed.
bool renderSetting(const DemoRun& run, const DemoSetting& d, const Controls& controls, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<EffectInstance> instance = run.effect.instantiate(run.rate, run.block, controls, error);
    if (!instance)
        return false;
    RenderReport report = run.signalReport;
    std::vector<float> out = run.signal;
    if (!instance->process(out.data(), out.size(), error))
        return false;
    const std::string path = (std::filesystem::path(run.dir) / (std::string(d.file) + ".wav")).string();
    if (!writeWav(path, out, run.rate, error))
        return false;
    report.output.add(out.data(), out.size());
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.quiet)
        printSummary(stdout, "demo signal, " + std::string(d.label), path, report);
    return true;
}

// The setting's measured and ideal response, as one curve of the plot.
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

}  // namespace

bool runDemo(const Effect& effect, int block, double rate, const std::string& dir, bool quiet,
             std::string* error)
{
    if (!prepareDemo(effect, dir, error))
        return false;
    DemoRun run{.effect = effect,
                .block = block,
                .rate = rate,
                .dir = dir,
                .quiet = quiet,
                .signal = demoSignal(rate),
                .signalReport = {}};
    run.signalReport.frames = (int64_t)run.signal.size();
    run.signalReport.channels = 1;
    run.signalReport.sampleRate = rate;
    run.signalReport.format = formatName(wavFormat);
    run.signalReport.input.add(run.signal.data(), run.signal.size());
    Plot plot;
    plot.sampleRate = rate;
    plot.frequencies = responseFrequencies(rate);
    plot.title = effect.name() + " at " + plainText(rate / 1000) + " kHz: three settings";
    plot.cutoffs = {1000};

    for (const DemoSetting& d : demoSettings) {
        Controls controls;
        if (!demoControls(effect, d, (double)run.signal.size() / rate, &controls, error) ||
            !renderSetting(run, d, controls, error))
            return false;
        if (*d.key && !addCurve(run, d, controls, &plot, error))
            return false;
    }
    const std::string stem = (std::filesystem::path(dir) / "responses").string();
    if (!writePlot(plot, stem, error))
        return false;
    if (!quiet)
        std::printf("responses: %s.png, %s.svg, %s.csv\n", stem.c_str(), stem.c_str(), stem.c_str());
    return true;
}

}  // namespace renderer
