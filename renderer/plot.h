// SPDX-License-Identifier: MIT
// Writing measured responses as CSV and drawing them with gnuplot (PNG
// and SVG): magnitude above, phase below, each ideal curve in wide light
// dashes under its measured one, the cutoffs marked, the key and a note on
// half the rate beside the panels.
#pragma once

#include <string>
#include <vector>

#include "response.h"

namespace renderer {

struct PlotCurve {
    std::string label;  // in the key
    std::string key;    // column prefix in the CSV
    Response measured;
    Response ideal;  // empty when the effect is not our filter
};

struct Plot {
    std::string title;
    double sampleRate = 48000;
    std::vector<double> frequencies;
    std::vector<PlotCurve> curves;
    std::vector<double> cutoffs;  // marked
};

// PLOT without a .png, .svg or .csv ending: the stem of the three files.
std::string plotStem(const std::string& plotArgument);

// Writes STEM.csv, STEM.png and STEM.svg, each through a temporary file.
// False with the reason in *error (gnuplot missing or failing among them).
bool writePlot(const Plot& plot, const std::string& stem, std::string* error);

}  // namespace renderer
