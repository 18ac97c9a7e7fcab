// SPDX-License-Identifier: MIT
// The CSV holds every measured point. The picture draws the same values
// from data blocks in gnuplot's script, each run that is straight to
// within a twentieth of a pixel as one segment: gnuplot's PNG terminal
// moves a segment that is exactly level onto the middle of a pixel row,
// and a curve that is nearly level, made of level and sloped segments
// in turn, was drawn as a ripple there.
#include "plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "gnuplot.h"
#include "output_file.h"

namespace renderer {

namespace {

const char* const measuredColours[] = {"#1f5fa8", "#c0392b", "#2e8b3e", "#8e44ad"};
const char* const idealColours[] = {"#aac8ec", "#f0b8b0", "#ace0b8", "#d7bde2"};
// The ideal curves: wide light dashes, so that the measured line drawn
// over each shows, and the ideal on both sides of it.
const char* const idealStyle = " with lines lw 5 dt (4,3) lc rgb ";
const char* const measuredStyle = " with lines lw 1.6 lc rgb ";

// The picture, in pixels, and where its parts stand (screen fractions):
// the two panels on the left, the key and the note beside them.
constexpr int pictureWidth = 1300, pictureHeight = 800;
constexpr double panelLeft = 0.07, panelRight = 0.68, keyLeft = 0.71;
struct Rows {
    double top, bottom;
};
constexpr Rows magnitudeRows = {0.86, 0.51}, phaseRows = {0.44, 0.09};
// The row of marker labels above the magnitude panel (screen height).
constexpr double labelRow = 0.875;
// A drawn point may leave out points that lie this close to its segment.
constexpr double straightTolerancePixels = 0.05;

// Below this a response carries no level or phase worth drawing (a
// lowpass at half the rate): its cells are left empty, which gnuplot skips.
constexpr double silent = 1e-7;

double decibels(std::complex<double> h) { return 20 * std::log10(std::fmax(std::abs(h), silent)); }
double degrees(std::complex<double> h) { return std::arg(h) * 180 / std::numbers::pi; }

// A CSV cell: the value, or nothing for a response too small to measure.
std::string cell(std::complex<double> h, bool phase)
{
    if (std::abs(h) < silent)
        return ",";
    char text[32];
    std::snprintf(text, sizeof text, ",%.6f", phase ? degrees(h) : decibels(h));
    return text;
}

std::string quoted(const std::string& s) { return gnuplotQuoted(s); }

std::string hertz(double f)
{
    char s[32];
    if (f >= 1000 && std::fmod(f, 100) == 0)
        std::snprintf(s, sizeof s, "%g kHz", f / 1000);
    else
        std::snprintf(s, sizeof s, "%.0f Hz", f);
    return s;
}

bool writeCsv(const Plot& plot, const std::string& path, std::string* error)
{
    return writeTextFile(
        path,
        [&](FILE* f) {
            std::fprintf(f, "frequency_hz");
            for (const PlotCurve& c : plot.curves) {
                const std::string p = c.key.empty() ? "" : c.key + "_";
                std::fprintf(f, ",%smagnitude_db,%sphase_deg", p.c_str(), p.c_str());
                if (!c.ideal.empty())
                    std::fprintf(f, ",%sideal_magnitude_db,%sideal_phase_deg", p.c_str(), p.c_str());
            }
            std::fprintf(f, "\n");
            for (size_t i = 0; i < plot.frequencies.size(); i++) {
                std::fprintf(f, "%.6f", plot.frequencies[i]);
                for (const PlotCurve& c : plot.curves) {
                    std::fprintf(f, "%s%s", cell(c.measured[i], false).c_str(),
                                 cell(c.measured[i], true).c_str());
                    if (!c.ideal.empty())
                        std::fprintf(f, "%s%s", cell(c.ideal[i], false).c_str(),
                                     cell(c.ideal[i], true).c_str());
                }
                std::fprintf(f, "\n");
            }
        },
        error);
}

// The plotting commands for one terminal, reading the CSV.
// printf into a string.
template <typename... Args>
std::string formatted(const char* format, Args... args)
{
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// Dashed lines at the cutoffs in a panel, named above the magnitude panel,
// each label on the side of its line that keeps it inside the plot's
// width. (The prewarping limit, 0.499 of the rate, lies on the right
// border, half the rate, where no marker would show.)
std::string markers(const Plot& plot, bool named)
{
    const double nyquist = plot.sampleRate / 2;
    std::string s;
    for (double fc : plot.cutoffs) {
        if (fc < lowestFrequency || fc > nyquist)
            continue;
        s += formatted("set arrow from %g, graph 0 to %g, graph 1 nohead dt 2 lc rgb '#666666' back\n", fc,
                       fc);
        if (!named)
            continue;
        const bool left = std::log(fc / lowestFrequency) / std::log(nyquist / lowestFrequency) < 0.5;
        s += "set label " + quoted("cutoff " + hertz(fc)) +
            formatted(" at %g, screen %g %s textcolor rgb '#444444' front\n", fc, labelRow,
                      left ? "left" : "right");
    }
    return s;
}

// What a panel shows, to place its points in pixels.
struct Frame {
    double xLow, xHigh, yLow, yHigh, width, height;
    double x(double f) const { return std::log(f / xLow) / std::log(xHigh / xLow) * width; }
    double y(double v) const { return (v - yLow) / (yHigh - yLow) * height; }
};

// Distance of point P from the line through A and B, in pixels.
double offLine(const Frame& frame, const std::pair<double, double>& a, const std::pair<double, double>& b,
               const std::pair<double, double>& p)
{
    const double ax = frame.x(a.first), ay = frame.y(a.second);
    const double dx = frame.x(b.first) - ax, dy = frame.y(b.second) - ay;
    const double cross = dx * (frame.y(p.second) - ay) - dy * (frame.x(p.first) - ax);
    const double length = std::hypot(dx, dy);
    return length > 0 ? std::fabs(cross) / length : std::hypot(frame.x(p.first) - ax, frame.y(p.second) - ay);
}

// The points of RUN worth drawing (Douglas-Peucker): its ends, and every
// point that lies farther than the tolerance from the segment between the
// points kept around it.
std::vector<bool> kept(const Frame& frame, const std::vector<std::pair<double, double>>& run)
{
    std::vector<bool> keep(run.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans = {{0, run.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        size_t farthest = a;
        double distance = straightTolerancePixels;
        for (size_t i = a + 1; i < b; i++) {
            const double d = offLine(frame, run[a], run[b], run[i]);
            if (d > distance)
                distance = d, farthest = i;
        }
        if (farthest == a)
            continue;
        keep[farthest] = true;
        spans.push_back({a, farthest});
        spans.push_back({farthest, b});
    }
    return keep;
}

// A data block of one curve in one panel (which: 0 magnitude, 1 phase):
// "frequency,value" lines, a blank line where the response is too small to
// measure, so that gnuplot leaves a gap as it does for the CSV's empty cells.
std::string dataBlock(const std::string& name, const Plot& plot, const Response& h, int which,
                      const Frame& frame)
{
    std::string s = name + " << EOD\n";
    std::vector<std::pair<double, double>> run;
    auto flush = [&]() {
        if (run.empty())
            return;
        const std::vector<bool> keep = kept(frame, run);
        for (size_t i = 0; i < run.size(); i++)
            if (keep[i])
                s += formatted("%.9g,%.9g\n", run[i].first, run[i].second);
        s += "\n";
        run.clear();
    };
    for (size_t i = 0; i < plot.frequencies.size(); i++) {
        if (std::abs(h[i]) < silent)
            flush();
        else
            run.push_back({plot.frequencies[i], which == 0 ? decibels(h[i]) : degrees(h[i])});
    }
    flush();
    return s + "EOD\n";
}

std::string blockName(size_t curve, bool ideal, int which)
{
    return formatted("$%s%zu_%d", ideal ? "ideal" : "measured", curve, which);
}

// The data blocks of a panel, then its plot command: every ideal curve
// first, then the measured ones over them. In the key each measured curve
// is followed by its ideal one, drawn again as an empty entry (NaN), so
// that each swatch shows its own curve's colour and style.
std::string plotCommand(const Plot& plot, int which, const Frame& frame)
{
    std::string blocks, ideal, measured;
    for (size_t i = 0; i < plot.curves.size(); i++) {
        const PlotCurve& c = plot.curves[i];
        const std::string measuredColour = quoted(measuredColours[i % 4]);
        blocks += dataBlock(blockName(i, false, which), plot, c.measured, which, frame);
        measured += ", " + blockName(i, false, which) + " using 1:2" + measuredStyle + measuredColour +
            " title " + quoted(c.label);
        if (c.ideal.empty())
            continue;
        const std::string idealColour = quoted(idealColours[i % 4]);
        blocks += dataBlock(blockName(i, true, which), plot, c.ideal, which, frame);
        ideal += ", " + blockName(i, true, which) + " using 1:2" + idealStyle + idealColour + " notitle";
        measured +=
            ", NaN" + std::string(idealStyle) + idealColour + " title 'ideal (exact bilinear transform)'";
    }
    return blocks + "plot " + (ideal + measured).substr(2) + "\n";
}

// Why the lowpass falls away at the right border, beside the key.
std::string nyquistNote(const Plot& plot)
{
    const bool ideal = std::any_of(plot.curves.begin(), plot.curves.end(),
                                   [](const PlotCurve& c) { return !c.ideal.empty(); });
    if (!ideal)
        return "";
    const std::string half = hertz(plot.sampleRate / 2);
    // In double quotes, where gnuplot reads a backslash and n as a new line.
    return "set label \"Toward half the sample rate (" + half +
        ",\\n"
        "the right border) a lowpass falls without\\n"
        "bound: the bilinear transform puts the analogue\\n"
        "filter's infinite frequencies there, so the\\n"
        "lowpass part has a zero at half the rate.\\n"
        "A highpass keeps its full level up to it.\"" +
        formatted(" at screen %g, screen %g left textcolor rgb '#444444' front\n", keyLeft, 0.66);
}

// The plotting commands for one terminal: two panels on fixed margins, so
// that their frequency axes line up; the marker labels above the magnitude
// panel, the key and the note on half the rate beside the panels, where no
// curve is.
std::string panels(const Plot& plot)
{
    double lowest = 0, highest = 0, phaseExtent = 0;
    for (const PlotCurve& c : plot.curves)
        for (size_t i = 0; i < plot.frequencies.size(); i++) {
            lowest = std::fmin(lowest, decibels(c.measured[i]));
            highest = std::fmax(highest, decibels(c.measured[i]));
            if (std::abs(c.measured[i]) >= silent)
                phaseExtent = std::fmax(phaseExtent, std::fabs(degrees(c.measured[i])));
        }
    const double xLow = lowestFrequency * (1 - 1e-6), xHigh = plot.sampleRate / 2;
    const double width = (panelRight - panelLeft) * pictureWidth;
    const Frame magnitude = {xLow,
                             xHigh,
                             std::fmax(-60, 6 * std::floor(lowest / 6) - 6),
                             6 * std::ceil(highest / 6) + 6,
                             width,
                             (magnitudeRows.top - magnitudeRows.bottom) * pictureHeight};
    const double phaseLimit = phaseExtent <= 95 ? 100 : 190;
    const Frame phase = {xLow,       xHigh, -phaseLimit,
                         phaseLimit, width, (phaseRows.top - phaseRows.bottom) * pictureHeight};
    std::string s = "set multiplot title " + quoted(plot.title) + " font ',12'\n";
    s += "set logscale x 10\nset grid xtics mxtics ytics lc rgb '#dddddd'\nset mxtics 10\n";
    // Just below the lowest frequency, so that its tic is labelled.
    s += formatted("set xrange [%.9g:%g]\n", xLow, xHigh);
    s += "set xtics ('10' 10, '20' 20, '50' 50, '100' 100, '200' 200, '500' 500, '1k' 1000, '2k' 2000, "
         "'5k' 5000, '10k' 10000, '20k' 20000, '50k' 50000, '100k' 100000, '200k' 200000, '500k' 500000)\n";
    s += formatted("set lmargin at screen %g\nset rmargin at screen %g\n", panelLeft, panelRight);
    s += "unset key\nunset xlabel\nset ylabel 'magnitude (dB)'\n";
    s += formatted("set tmargin at screen %g\nset bmargin at screen %g\n", magnitudeRows.top,
                   magnitudeRows.bottom);
    s += formatted("set yrange [%g:%g]\nset ytics 6\n", magnitude.yLow, magnitude.yHigh);
    s += markers(plot, true) + plotCommand(plot, 0, magnitude);
    s += "unset arrow\nunset label\nset xlabel 'frequency (Hz)'\nset ylabel 'phase (degrees)'\n";
    s += formatted("set tmargin at screen %g\nset bmargin at screen %g\n", phaseRows.top, phaseRows.bottom);
    s += formatted(
        "set key at screen %g, screen %g left top vertical Left reverse samplen 3 spacing 1.3 box lc "
        "rgb '#cccccc'\n",
        keyLeft, magnitudeRows.top);
    s +=
        formatted("set yrange [%g:%g]\nset ytics %d\n", -phaseLimit, phaseLimit, phaseLimit == 100 ? 45 : 90);
    s += markers(plot, false) + nyquistNote(plot) + plotCommand(plot, 1, phase);
    return s + "unset multiplot\nunset arrow\nunset label\n";
}

}  // namespace

std::string plotStem(const std::string& plotArgument)
{
    std::filesystem::path p(plotArgument);
    const std::string ext = p.extension().string();
    if (ext == ".png" || ext == ".svg" || ext == ".csv")
        p.replace_extension();
    return p.string();
}

bool writePlot(const Plot& plot, const std::string& stem, std::string* error)
{
    const std::string csv = stem + ".csv";
    if (!writeCsv(plot, csv, error))
        return false;

    return drawWithGnuplot(stem, panels(plot), pictureWidth, pictureHeight, error);
}

}  // namespace renderer
