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

bool writeCsv(const RestartPlot& plot, const std::string& path, std::string* error)
{
    return writeTextFile(
        path,
        [&](FILE* f) {
            std::fprintf(f, "sample,swept,held\n");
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
    const long long b = (long long)plot.boundary;
    char line[256];
    std::string s = "set title " + gnuplotQuoted(plot.title) + " font ',11'\n";
    s += "set xlabel 'sample'\nset ylabel 'output'\nset grid lc rgb '#dddddd'\n";
    std::snprintf(line, sizeof line, "set xrange [%lld:%lld]\n", (long long)plot.first,
                  (long long)plot.first + (long long)plot.swept.size() - 1);
    s += line;
    s += "set key bottom right box lc rgb '#cccccc'\n";
    std::snprintf(line, sizeof line,
                  "set arrow from %lld, graph 0 to %lld, graph 1 nohead dt 2 lc rgb '#666666' back\n", b, b);
    s += line;
    std::snprintf(
        line, sizeof line,
        "set label 'block boundary at sample %lld: the filter restarts from rest' at %lld, graph 0.93 "
        "right offset -1,0 textcolor rgb '#444444' front\n",
        b, b);
    s += line;
    s += "plot " + gnuplotQuoted(csv) + " skip 1 using 1:3 with lines lw 6 lc rgb '#aac8ec' title " +
        gnuplotQuoted(plot.heldLabel) + ", " + gnuplotQuoted(csv) +
        " skip 1 using 1:2 with lines lw 1.6 lc rgb '#1f5fa8' title 'swept: a change sent with every "
        "block'\n";
    s += "unset arrow\nunset label\n";
    return drawWithGnuplot(stem, s, 900, 420, error);
}

}  // namespace renderer
