// SPDX-License-Identifier: MIT
// iir1-render: filters audio files through a mono VST3 effect, measures and
// plots its response, and renders a demo; see usageText in options.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "demo.h"
#include "effect.h"
#include "options.h"
#include "output_file.h"
#include "output_format.h"
#include "plot.h"
#include "plugin_locator.h"
#include "presets.h"
#include "product_version.h"
#include "render_file.h"
#include "response.h"
#include "settings.h"

namespace {

using namespace renderer;

enum ExitCode { done = 0, failed = 1, badUsage = 2 };

int fail(const std::string& why, ExitCode code = failed)
{
    std::fprintf(stderr, "iir1-render: %s\n", why.c_str());
    return code;
}

void printParameters(const Effect& effect)
{
    std::printf("%s", effect.name().c_str());
    if (!effect.vendor().empty())
        std::printf(" by %s", effect.vendor().c_str());
    std::printf(" (%s)\n  %s\n", effect.subCategories().c_str(), effect.moduleFile().c_str());
    if (effect.parameters().empty()) {
        std::printf("no parameters\n");
        return;
    }
    std::printf("%-22s %-12s %-22s %-10s %s\n", "name", "short name", "range", "default", "unit");
    for (const Parameter& p : effect.parameters())
        std::printf("%-22s %-12s %-22s %-10s %s\n", p.title.c_str(), p.shortTitle.c_str(),
                    rangeText(p).c_str(), plainText(p.defaultPlain).c_str(), p.units.c_str());
    const std::vector<std::string> presets = presetNames(effect);
    std::printf("presets:%s\n", presets.empty() ? " none in the preset folders" : "");
    for (const std::string& name : presets)
        std::printf("  %s\n", name.c_str());
}

// "Cutoff 1000 Hz, Input coefficient 0, Lowpass coefficient 1"
std::string settingsText(const Effect& effect, const std::vector<Setting>& settings)
{
    std::string s;
    for (const Parameter& p : effect.parameters()) {
        s += (s.empty() ? "" : ", ") + p.title + " " + plainText(effect.plainValue(p, settings));
        if (!p.units.empty())
            s += " " + p.units;
    }
    return s;
}

bool measureAndPlot(const Effect& effect, const Controls& controls, double rate, int block,
                    const std::string& plotArgument, bool quiet, std::string* error)
{
    Plot plot;
    plot.sampleRate = rate;
    plot.frequencies = responseFrequencies(rate);
    const std::vector<Setting>& settings = controls.settings;
    plot.title = effect.name() + " at " + plainText(rate / 1000) + " kHz: " + settingsText(effect, settings);
    PlotCurve curve;
    curve.label = "measured";
    if (!measureResponse(effect, controls, rate, block, plot.frequencies, &curve.measured, error))
        return false;
    FilterValues values;
    if (filterValues(effect, settings, &values)) {
        curve.ideal = idealResponse(values, rate, plot.frequencies);
        plot.cutoffs = {values.cutoff};
    }
    plot.curves.push_back(std::move(curve));
    const std::string stem = plotStem(plotArgument);
    if (!writePlot(plot, stem, error))
        return false;
    if (!quiet)
        std::printf("response at %g Hz: %s.png, %s.svg, %s.csv\n", rate, stem.c_str(), stem.c_str(),
                    stem.c_str());
    return true;
}

// The automation lanes, each parameter once and not also given by --set.
bool resolveLanes(const Effect& effect, const Options& options, const std::vector<Setting>& settings,
                  std::vector<Lane>* lanes, std::string* error)
{
    for (const std::string& text : options.automate) {
        Lane lane;
        if (!parseLane(effect, text, &lane, error))
            return false;
        bool twice = false;
        for (const Setting& s : settings)
            twice |= s.id == lane.id;
        for (const Lane& l : *lanes)
            twice |= l.id == lane.id;
        if (twice) {
            *error =
                "--automate " + text + ": that parameter is already given by --set or another --automate";
            return false;
        }
        lanes->push_back(std::move(lane));
    }
    return true;
}

// The preset, settings and lanes the command line gives; the exit code
// on failure (an unknown preset name or parameter is bad usage).
int loadControls(Effect& effect, const Options& options, Controls* controls)
{
    std::string error;
    bool unknownName = false;
    if (!options.preset.empty() &&
        (!readPreset(effect, options.preset, &controls->state, &error, &unknownName) ||
         !effect.loadState(controls->state, &error)))
        return fail(error, unknownName ? badUsage : failed);
    if (!resolveSettings(effect, options.sets, &controls->settings, &error) ||
        !resolveLanes(effect, options, controls->settings, &controls->lanes, &error))
        return fail(error, badUsage);
    return done;
}

OutputRequest outputRequest(const Options& options)
{
    OutputRequest request;
    request.path = options.files.size() == 2 ? options.files[1] : "";
    request.format = options.format;
    request.encoding = options.encoding;
    request.bits = options.bits;
    request.bitrate = options.bitrate;
    return request;
}

// IN into OUT with the summary, then the response at their rate if asked.
int renderFiles(const Effect& effect, const Options& options, const Controls& controls)
{
    std::string error;
    double rate = options.rate;
    if (!options.files.empty()) {
        RenderSetup setup;
        setup.controls = controls;
        setup.block = options.block;
        setup.threads = options.threads ? options.threads : availableCores();
        setup.dither = options.dither;
        setup.inPlace = options.inPlace;
        setup.quiet = options.quiet;
        setup.output = outputRequest(options);
        RenderReport report;
        const std::string& in = options.files[0];
        const std::string& out = options.files[1];
        if (!renderFile(effect, setup, in, out, &report, &error))
            return fail(error);
        if (!options.quiet)
            printSummary(out == "-" ? stderr : stdout, in == "-" ? "standard input" : in,
                         out == "-" ? "standard output" : out, report);
        rate = report.sampleRate;
    }
    if (!options.response.empty() &&
        !measureAndPlot(effect, controls, rate, options.block, options.response, options.quiet, &error))
        return fail(error);
    return done;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error) ||
        (options.files.size() == 2 && !checkOutputRequest(outputRequest(options), &error)))
        return fail(error + " (try 'iir1-render --help')", badUsage);
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return done;
    }
    if (options.version) {
        std::printf("iir1-render %s\n", PRODUCT_VERSION);
        return done;
    }
    removeTemporaryFilesOnSignals();

    std::string moduleFile;
    if (!locatePlugin(options.plugin.empty() ? defaultPluginName : options.plugin, &moduleFile, &error))
        return fail(error);
    std::unique_ptr<Effect> effect = Effect::open(moduleFile, &error);
    if (!effect)
        return fail(error);
    if (options.list) {
        printParameters(*effect);
        return done;
    }
    Controls controls;
    if (const int code = loadControls(*effect, options, &controls))
        return code;
    if (!options.demo.empty())
        return runDemo(*effect, options.block, options.rate, options.demo, options.quiet, &error)
            ? done
            : fail(error);
    if (!options.savePreset.empty()) {
        if (!writePreset(*effect, controls, options.savePreset, &error))
            return fail(error);
        if (!options.quiet)
            std::printf("preset: %s (%s)\n", options.savePreset.c_str(),
                        settingsText(*effect, controls.settings).c_str());
    }
    return renderFiles(*effect, options, controls);
}
