// SPDX-License-Identifier: MIT
// iir1-render: filters audio files through a mono VST3 effect, measures and
// plots its response, and renders a demo; see usageText in options.cpp.
#include <cmath>
#include <cstdio>
#include <filesystem>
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

// These values are the process's exit status. Functions that can fail hand them back as int, and
// because done is 0, main can write "if (const int code = ...)" and stop on anything but success.
enum ExitCode { done = 0, failed = 1, badUsage = 2 };

// Returns the code it was given, so a caller reports and leaves in one statement. Without a code
// the failure counts as 1; mistakes on the command line pass badUsage.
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
    // Whether filterValues succeeds is what matters here: values is not read afterwards. For an
    // effect whose parameters it cannot read as this filter, the formula is left out.
    FilterValues values;
    if (filterValues(effect, {}, &values))
        std::printf("output = In coeff x input + LP coeff x (input lowpassed at Cutoff): a lowpass is In "
                    "coeff 0, LP coeff 1; a highpass In coeff 1, LP coeff -1\n");
    const std::vector<std::string> presets = presetNames(effect);
    // With no presets the heading line itself says so, and the loop below prints nothing.
    std::printf("presets:%s\n", presets.empty() ? " none in the preset folders" : "");
    for (const std::string& name : presets)
        std::printf("  %s\n", name.c_str());
}

// "Cutoff 1000 Hz, Input coefficient 0, Lowpass coefficient 1"
std::string settingsText(const Effect& effect, const std::vector<Setting>& settings)
{
    // Walks the effect's parameters, not the settings, so the text names each parameter in the
    // effect's order, including those the command line left alone. The separator goes in once s
    // holds something, so there is none at the front.
    std::string s;
    for (const Parameter& p : effect.parameters()) {
        s += (s.empty() ? "" : ", ") + p.title + " " + plainText(effect.plainValue(p, settings));
        if (!p.units.empty())
            s += " " + p.units;
    }
    return s;
}

// The plug-in limits its prewarping to 0.499 of the rate and keeps the
// cutoff it was given, so the filter's corner then sits just below half
// the rate: said as a warning, the plug-in's value left as it is.
void warnCutoffLimit(const Effect& effect, const Controls& controls, double rate)
{
    FilterValues values;
    // An effect with no parameter found as "Cutoff", or whose values cannot be read as this
    // filter's, gets no warning: the limit applies to our filter.
    const Parameter* cutoff = effect.find("Cutoff");
    if (!cutoff || !filterValues(effect, controls.settings, &values))
        return;
    // Starts from the set value and is raised by each breakpoint of a lane on the cutoff.
    // Breakpoints hold normalized values, hence toPlain before comparing in Hz. A lane runs in
    // straight lines, so its highest value lies at a breakpoint.
    double highest = values.cutoff;
    for (const Lane& lane : controls.lanes)
        for (const Breakpoint& b : lane.points)
            if (lane.id == cutoff->id)
                highest = std::fmax(highest, effect.toPlain(*cutoff, b.normalized));
    const double limit = prewarpFraction() * rate;
    // Written as a negation so that a NaN also returns quietly. A cutoff exactly at the limit is
    // not warned about.
    if (!(highest > limit))
        return;
    // The tangent is held at the limit while the cutoff still scales it, and the arctangent maps
    // the product back to a frequency. At 48000 Hz with a fraction of 0.499 the limit is 23952 Hz;
    // a cutoff of 30000 Hz gives tan = 318.3, times 1.2525 = 398.7, and a corner of about 23962
    // Hz. The arctangent stays below pi/2, so the corner stays below half the rate.
    const double corner = rate / M_PI * std::atan(std::tan(M_PI * prewarpFraction()) * highest / limit);
    warn("Cutoff " + plainText(highest) + " Hz is above 0.499 of the sample rate (" + plainText(limit) +
         " Hz at " + plainText(rate) +
         " Hz): the plug-in limits its prewarping there, so its filter's corner "
         "is at " +
         plainText(std::round(corner)) + " Hz, just below half the sample rate");
}

// A preset as the user knows it: its name, also when given as a file.
std::string presetName(const std::string& preset)
{
    // "dir/Warm.vstpreset" becomes "Warm". Any other text is returned whole, so a preset called
    // "Mix 1.5" keeps its ".5", which path would take for an extension.
    const std::filesystem::path path(preset);
    return path.extension() == ".vstpreset" ? path.stem().string() : preset;
}

// The summary's lines on what was applied: the plug-in and each value.
std::string appliedText(const Effect& effect, const Options& options, const Controls& controls)
{
    std::string text = "  plug-in: " + effect.name() +
        (effect.vendor().empty() ? "" : " by " + effect.vendor()) + ", " + effect.moduleFile() +
        "\n  settings: " + settingsText(effect, controls.settings);
    // The sets also hold what --lowpass and --highpass add, so ", then --set" appears after those
    // too.
    if (!options.preset.empty())
        text += " (preset \"" + presetName(options.preset) + "\"" +
            (options.sets.empty() ? "" : ", then --set") + ")";
    // A lane carries the parameter's id, so the title is looked up among the effect's parameters.
    for (const Lane& lane : controls.lanes)
        for (const Parameter& p : effect.parameters())
            if (p.id == lane.id)
                text += "; " + p.title + " automated";
    return text + "\n";
}

// Measures first and writes last, so a failed measurement leaves no plot files. False means that
// *error says why.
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
    // The ideal curve and the cutoff mark need the filter's own values. For an effect that does
    // not give them the plot holds the measured curve alone.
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
        // Compared by id, not by the text typed, so two spellings of one parameter count as the
        // same. --lowpass with an --automate of the cutoff is refused as well, since --lowpass is
        // stored as settings.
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
        // The lane joins the list at once, so the next --automate is checked against it.
        lanes->push_back(std::move(lane));
    }
    return true;
}

// A preset file of another of our editions: that edition, when --plugin
// does not name one and it is installed, said on standard error; else the
// failure names the plug-in the preset needs. Other failures of the
// preset are left to loadControls.
int takePresetEdition(std::unique_ptr<Effect>& effect, const Options& options)
{
    std::vector<uint8_t> state;
    std::string error, classId, moduleFile;
    bool unknownName = false;
    Edition edition;
    // The order counts: readPreset fills classId, which editionOfClassId then looks up. With no
    // preset, a preset this effect can read, or a class id of no known edition, there is nothing
    // to switch and the effect stays.
    if (options.preset.empty() ||
        readPreset(*effect, options.preset, &state, &error, &unknownName, &classId) ||
        !editionOfClassId(classId, &edition))
        return done;
    // A plug-in named by the user is not replaced; the message says which one to name instead.
    if (!options.plugin.empty())
        return fail(error + ": give --plugin " + edition.bundle + " (" + edition.product + ")");
    std::string notFound;
    if (!locatePlugin(edition.bundle, &moduleFile, &notFound))
        return fail(error + "; it needs " + edition.product + ", and " + notFound);
    // Opened into a pointer of its own, so the current effect stays in place if this fails.
    std::unique_ptr<Effect> other = Effect::open(moduleFile, &error);
    if (!other)
        return fail(error);
    if (!options.quiet)
        std::fprintf(stderr, "iir1-render: the preset %s is for %s: rendering with it (%s)\n",
                     options.preset.c_str(), edition.product.c_str(), moduleFile.c_str());
    effect = std::move(other);
    return done;
}

// The preset, settings and lanes the command line gives; the exit code
// on failure (an unknown preset name or parameter is bad usage).
int loadControls(Effect& effect, const Options& options, Controls* controls)
{
    std::string error;
    bool unknownName = false;
    // The state is loaded into the effect before the settings are resolved, so that --set applies
    // on top of the preset. unknownName separates a mistyped name (exit 2) from a preset that
    // fails to read or load (exit 1).
    if (!options.preset.empty() &&
        (!readPreset(effect, options.preset, &controls->state, &error, &unknownName) ||
         !effect.loadState(controls->state, &error)))
        return fail(error, unknownName ? badUsage : failed);
    // Settings come before lanes, because resolveLanes checks each lane against
    // controls->settings.
    if (!resolveSettings(effect, options.sets, &controls->settings, &error) ||
        !resolveLanes(effect, options, controls->settings, &controls->lanes, &error))
        return fail(error, badUsage);
    return done;
}

// Raw IN's rate, channels and format from the --in-* options; a rate of 0
// when IN has a header. The reason in *error for a bad encoding or depth.
SF_INFO rawInput(const Options& options, std::string* error)
{
    // Zeroed first, so the sample rate stays 0 when --in-rate is absent and also when the format
    // is refused. main tells the two apart by testing options.inRate as well.
    SF_INFO info{};
    if (options.inRate > 0 && rawInputFormat(options.inEncoding, options.inBits, &info.format, error)) {
        info.samplerate = (int)options.inRate;
        // 0 channels means that --in-channels was not given: IN is then mono.
        info.channels = options.inChannels ? options.inChannels : 1;
    }
    return info;
}

// Built the same way for main's check before loading and for the render, so what was checked is
// what is written. The path stays empty unless there are exactly two files.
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
    // The --rate value holds only until a file has been rendered; from then on the response uses
    // that file's rate.
    double rate = options.rate;
    if (!options.files.empty()) {
        RenderSetup setup;
        setup.controls = controls;
        setup.block = options.block;
        // 0 threads means that --threads was not given.
        setup.threads = options.threads ? options.threads : availableCores();
        setup.dither = options.dither;
        setup.inPlace = options.inPlace;
        setup.quiet = options.quiet;
        setup.output = outputRequest(options);
        // main has already refused a bad raw format, so error is not looked at here.
        setup.rawInput = rawInput(options, &error);
        RenderReport report;
        const std::string& in = options.files[0];
        // Present whenever files is not empty: checkTask lets through no files or exactly two.
        const std::string& out = options.files[1];
        if (!renderFile(effect, setup, in, out, &report, &error))
            return report.badUsage ? fail(error + " (try 'iir1-render --help')", badUsage) : fail(error);
        // Comes after the render because the file's rate is known from the report.
        warnCutoffLimit(effect, controls, report.sampleRate);
        // When the audio goes to standard output, the summary moves to standard error so that its
        // text does not mix with the samples.
        if (!options.quiet)
            printSummary(isStandardOutput(out) ? stderr : stdout, in == "-" ? "standard input" : in,
                         out == "-" ? "standard output" : out, report,
                         appliedText(effect, options, controls));
        rate = report.sampleRate;
    } else if (!options.response.empty()) {
        warnCutoffLimit(effect, controls, rate);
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
    // Runs left to right and stops at the first failure, so the later checks see parsed options.
    // All of this happens before a plug-in is looked for, so a usage mistake costs no loading.
    if (!parseOptions(argc, argv, &options, &error) ||
        (options.files.size() == 2 && !checkOutputRequest(outputRequest(options), &error)) ||
        (options.inRate > 0 && !rawInput(options, &error).samplerate))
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
    // A plain --list needs no controls. With --preset it goes on, since the preset must be loaded
    // before its values can be printed.
    if (options.list && options.preset.empty()) {
        printParameters(*effect);
        return done;
    }
    Controls controls;
    // Must run before anything keeps a reference to *effect: it may put another Effect in the
    // pointer, which destroys the first.
    if (const int code = takePresetEdition(effect, options))
        return code;
    if (const int code = loadControls(*effect, options, &controls))
        return code;
    if (options.list) {
        std::printf("preset \"%s\": %s\n", presetName(options.preset).c_str(),
                    settingsText(*effect, controls.settings).c_str());
        return done;
    }
    // No controls are passed: checkTask refuses --demo together with settings or a preset.
    if (!options.demo.empty())
        return runDemo(*effect, options.block, options.rate, options.demo, options.quiet, &error)
            ? done
            : fail(error);
    // Saving may be the whole task or go along with a render. Without files and --response,
    // renderFiles below has nothing to do and returns done.
    if (!options.savePreset.empty()) {
        if (!writePreset(*effect, controls, options.savePreset, &error))
            return fail(error);
        if (!options.quiet)
            std::printf("preset: %s (%s)\n", options.savePreset.c_str(),
                        settingsText(*effect, controls.settings).c_str());
    }
    return renderFiles(*effect, options, controls);
}
