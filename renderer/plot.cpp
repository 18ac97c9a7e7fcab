// SPDX-License-Identifier: MIT
// The CSV is the plot's data file: gnuplot reads the columns it draws
// from it, so the figures and the picture cannot disagree.
#include "plot.h"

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
// The row of marker labels above the magnitude panel (screen height).
constexpr double labelRow = 0.875;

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

// The plot command of a panel (which: 0 magnitude, 1 phase). Columns: 1
// frequency, then per curve magnitude, phase [, ideal magnitude, ideal phase].
std::string plotCommand(const Plot& plot, const std::string& csv, int which)
{
    std::string ideal, measured;
    int column = 2;
    for (size_t i = 0; i < plot.curves.size(); i++) {
        const PlotCurve& c = plot.curves[i];
        const size_t colour = i % 4;
        const int own = column + which;
        if (!c.ideal.empty()) {
            const std::string title = i == 0 ? "ideal: exact bilinear transform (wide, under each)" : "";
            ideal += (ideal.empty() && measured.empty() ? "" : ", ") + quoted(csv) +
                " skip 1 using 1:" + std::to_string(column + 2 + which) + " with lines lw 7 lc rgb " +
                quoted(idealColours[colour]) + (title.empty() ? " notitle" : " title " + quoted(title));
            column += 2;
        }
        measured += ", " + quoted(csv) + " skip 1 using 1:" + std::to_string(own) +
            " with lines lw 1.6 lc rgb " + quoted(measuredColours[colour]) + " title " + quoted(c.label);
        column += 2;
    }
    if (ideal.empty())
        measured.erase(0, 2);
    return "plot " + ideal + measured + "\n";
}

// The plotting commands for one terminal, reading the CSV: two panels on
// fixed margins, so that their frequency axes line up; the marker labels
// above the magnitude panel and the key below the phase panel, where no
// curve is.
std::string panels(const Plot& plot, const std::string& csv)
{
    double lowest = 0, highest = 0, phaseExtent = 0;
    for (const PlotCurve& c : plot.curves)
        for (size_t i = 0; i < plot.frequencies.size(); i++) {
            lowest = std::fmin(lowest, decibels(c.measured[i]));
            highest = std::fmax(highest, decibels(c.measured[i]));
            if (std::abs(c.measured[i]) >= silent)
                phaseExtent = std::fmax(phaseExtent, std::fabs(degrees(c.measured[i])));
        }
    const double yLow = std::fmax(-60, 6 * std::floor(lowest / 6) - 6);
    const double yHigh = 6 * std::ceil(highest / 6) + 6;
    std::string s = "set multiplot title " + quoted(plot.title) + " font ',12'\n";
    s += "set logscale x 10\nset grid xtics mxtics ytics lc rgb '#dddddd'\nset mxtics 10\n";
    // Just below the lowest frequency, so that its tic is labelled.
    s += formatted("set xrange [%.9g:%g]\n", lowestFrequency * (1 - 1e-6), plot.sampleRate / 2);
    s += "set xtics ('10' 10, '20' 20, '50' 50, '100' 100, '200' 200, '500' 500, '1k' 1000, '2k' 2000, "
         "'5k' 5000, '10k' 10000, '20k' 20000, '50k' 50000, '100k' 100000, '200k' 200000, '500k' 500000)\n";
    s += "set lmargin at screen 0.08\nset rmargin at screen 0.97\n";
    s += "unset key\nunset xlabel\nset ylabel 'magnitude (dB)'\n";
    s += "set tmargin at screen 0.86\nset bmargin at screen 0.55\n";
    s += formatted("set yrange [%g:%g]\nset ytics 6\n", yLow, yHigh);
    s += markers(plot, true) + plotCommand(plot, csv, 0);
    s += "unset arrow\nunset label\nset xlabel 'frequency (Hz)'\nset ylabel 'phase (degrees)'\n";
    s += "set tmargin at screen 0.48\nset bmargin at screen 0.17\n";
    s += "set key at screen 0.5, screen 0.015 center bottom horizontal maxcols 2 samplen 3 box lc rgb "
         "'#cccccc'\n";
    s +=
        phaseExtent <= 95 ? "set yrange [-100:100]\nset ytics 45\n" : "set yrange [-190:190]\nset ytics 90\n";
    s += markers(plot, false) + plotCommand(plot, csv, 1);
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

    return drawWithGnuplot(stem, panels(plot, csv), 1100, 800, error);
}

}  // namespace renderer
