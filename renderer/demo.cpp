// SPDX-License-Identifier: MIT
// Each setting goes through a processor instance of its own, as a mono
// file does, with the same summary and output file as a rendered file.
#include "demo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "audio_file.h"
#include "demo_signal.h"
#include "output_format.h"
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

}  // namespace

bool runDemo(const Effect& effect, int block, double rate, const std::string& dir, bool quiet,
             std::string* error)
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
    const std::vector<float> signal = demoSignal(rate);
    Plot plot;
    plot.sampleRate = rate;
    plot.frequencies = responseFrequencies(rate);
    plot.title = effect.name() + " at " + plainText(rate / 1000) + " kHz: three settings";
    plot.cutoffs = {1000};
    // What the three renders' summaries share: the signal, its levels and the format.
    RenderReport signalReport;
    signalReport.frames = (int64_t)signal.size();
    signalReport.channels = 1;
    signalReport.sampleRate = rate;
    signalReport.format = describeFormat(wavFormat);
    signalReport.integer = true;
    signalReport.input.add(signal.data(), signal.size());

    for (const DemoSetting& d : demoSettings) {
        const auto start = std::chrono::steady_clock::now();
        Controls controls;
        if (!resolveSettings(effect, d.sets, &controls.settings, error))
            return false;
        if (d.automate) {
            const std::string a = d.automate;
            const size_t eq = a.find('='), comma = a.find(',');
            const std::string lane = a.substr(0, eq) + "=0:" + a.substr(eq + 1, comma - eq - 1) + "," +
                plainText((double)signal.size() / rate) + ":" + a.substr(comma + 1);
            controls.lanes.emplace_back();
            if (!parseLane(effect, lane, &controls.lanes.back(), error))
                return false;
        }
        std::unique_ptr<EffectInstance> instance = effect.instantiate(rate, block, controls, error);
        if (!instance)
            return false;
        RenderReport report = signalReport;
        std::vector<float> out = signal;
        if (!instance->process(out.data(), out.size(), error))
            return false;
        const std::string path = (std::filesystem::path(dir) / (std::string(d.file) + ".wav")).string();
        if (!writeWav(path, out, rate, error))
            return false;
        report.output.add(out.data(), out.size());
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!quiet)
            printSummary(stdout, "demo signal, " + std::string(d.label), path, report);
        if (!*d.key)
            continue;
        const std::vector<Setting>& settings = controls.settings;
        PlotCurve curve;
        curve.key = d.key;
        curve.label = d.label;
        if (!measureResponse(effect, controls, rate, block, plot.frequencies, &curve.measured, error))
            return false;
        FilterValues values;
        filterValues(effect, settings, &values);
        curve.ideal = idealResponse(values, rate, plot.frequencies);
        plot.curves.push_back(std::move(curve));
    }
    const std::string stem = (std::filesystem::path(dir) / "responses").string();
    if (!writePlot(plot, stem, error))
        return false;
    if (!quiet)
        std::printf("responses: %s.png, %s.svg, %s.csv\n", stem.c_str(), stem.c_str(), stem.c_str());
    return true;
}

}  // namespace renderer
