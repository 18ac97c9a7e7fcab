// SPDX-License-Identifier: MIT
// The CSV is the plot's data file, as for the response plots.
#include "restart_plot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gnuplot.h"
#include "output_file.h"

namespace renderer {

namespace {

// Writes two waveforms to a CSV file and then builds a gnuplot script that draws them from that
// same file. The CSV has to be written first, since the script refers to it by name, and a failure
// there ends the work before anything is drawn. Sample numbers stay absolute in the file and are
// scaled to milliseconds only inside the script.
bool writeCsv(const RestartPlot& plot, const std::string& path, std::string* error)
{
    return writeTextFile(
        path,
        [&](FILE* f) {
            std::fprintf(f, "sample,swept,held\n");
            // Stops at the shorter waveform, so each row has both values. Nine significant digits
            // are enough to recover a float exactly.
            for (size_t i = 0; i < plot.swept.size() && i < plot.held.size(); i++)
                std::fprintf(f, "%lld,%.9g,%.9g\n", (long long)(plot.first + (int64_t)i), plot.swept[i],
                             plot.held[i]);
        },
        error);
}

}  // namespace

bool writeRestartPlot(const RestartPlot& plot, const std::string& stem, std::string* error)
{
    const std::string csv = stem + ".csv";
    if (!writeCsv(plot, csv, error))
        return false;
    // The CSV counts samples; the picture shows time, as a listener has it.
    const double msPerSample = 1000 / plot.sampleRate;
    // At 48000 Hz, a boundary at sample 4800 lands at 100 ms.
    const double boundaryMs = (double)plot.boundary * msPerSample;
    char line[256];
    std::string s = "set title " + gnuplotQuoted(plot.title) + " font ',11'\n";
    s += "set xlabel 'time (ms)'\nset ylabel 'amplitude (full scale = 1)'\nset grid lc rgb '#dddddd'\n";
    // The last sample sits at first + size - 1, so the axis ends on it and not one sample later.
    std::snprintf(line, sizeof line, "set xrange [%.9g:%.9g]\n", (double)plot.first * msPerSample,
                  (double)(plot.first + (int64_t)plot.swept.size() - 1) * msPerSample);
    s += line;
    s += "set key bottom right box lc rgb '#cccccc'\n";
    // The x positions are in milliseconds, while graph 0 and graph 1 are the bottom and top of the
    // plot area, so the line spans the full height whatever the amplitudes.
    std::snprintf(line, sizeof line,
                  "set arrow from %.9g, graph 0 to %.9g, graph 1 nohead dt 2 lc rgb '#666666' back\n",
                  boundaryMs, boundaryMs);
    s += line;
    std::snprintf(line, sizeof line,
                  "set label 'block boundary at %.5g ms: the filter restarts from rest' at %.9g, "
                  "graph 0.93 right offset -1,0 textcolor rgb '#444444' front\n",
                  boundaryMs, boundaryMs);
    s += line;
    // Skips the CSV's header row and ends in a colon, so that each curve below only appends its
    // column number: 3 for held, 2 for swept.
    std::snprintf(line, sizeof line, " skip 1 using ($1*%.17g):", msPerSample);
    const std::string columns = gnuplotQuoted(csv) + line;
    // Held is listed first, wide and pale, so that the thin swept line is drawn over it and both
    // stay visible where they coincide.
    s += "plot " + columns + "3 with lines lw 6 lc rgb '#aac8ec' title " + gnuplotQuoted(plot.heldLabel) +
        ", " + columns +
        "2 with lines lw 1.6 lc rgb '#1f5fa8' title 'swept: a change sent with every block'\n";
    s += "unset arrow\nunset label\n";
    return drawWithGnuplot(stem, s, 900, 420, error);
}

}  // namespace renderer
