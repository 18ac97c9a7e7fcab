// iir1-render: filters audio files through a mono VST3 effect, measures and
// plots its response, and renders a demo; see usageText in options.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "demo.h"
#include "effect.h"
#include "options.h"
#include "output_file.h"
#include "plot.h"
#include "plugin_locator.h"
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

bool measureAndPlot(const Effect& effect, const std::vector<Setting>& settings, double rate, int block,
                    const std::string& plotArgument, std::string* error)
{
    Plot plot;
    plot.sampleRate = rate;
    plot.frequencies = responseFrequencies(rate);
    plot.title = effect.name() + " at " + plainText(rate / 1000) + " kHz: " + settingsText(effect, settings);
    PlotCurve curve;
    curve.label = "measured";
    if (!measureResponse(effect, settings, rate, block, plot.frequencies, &curve.measured, error))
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
    std::printf("response at %g Hz: %s.png, %s.svg, %s.csv\n", rate, stem.c_str(), stem.c_str(),
                stem.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "iir1-render: %s\n%s", error.c_str(), usageText);
        return badUsage;
    }
    if (options.help) {
        std::fputs(usageText, stdout);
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
    std::vector<Setting> settings;
    if (!resolveSettings(*effect, options.sets, &settings, &error))
        return fail(error, badUsage);
    if (!options.demo.empty())
        return runDemo(*effect, options.block, options.rate, options.demo, &error) ? done : fail(error);

    double rate = options.rate;
    if (!options.files.empty()) {
        RenderReport report;
        if (!renderFile(*effect, settings, options.block, options.files[0], options.files[1], &report,
                        &error))
            return fail(error);
        printSummary(options.files[0], options.files[1], report);
        rate = report.sampleRate;
    }
    if (!options.response.empty() &&
        !measureAndPlot(*effect, settings, rate, options.block, options.response, &error))
        return fail(error);
    return done;
}
