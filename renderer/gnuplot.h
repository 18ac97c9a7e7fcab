// SPDX-License-Identifier: MIT
// Drawing with gnuplot: one set of plotting commands run for a PNG and an
// SVG terminal, each file written through a temporary one.
#pragma once

#include <string>

namespace renderer {

// A gnuplot string in single quotes, where a quote is written twice.
std::string gnuplotQuoted(const std::string& s);

// Runs the commands (which read their data from files of their own) for
// STEM.png and STEM.svg of this size in pixels. False with the reason
// (gnuplot missing or failing among them).
bool drawWithGnuplot(const std::string& stem, const std::string& commands, int width, int height,
                     std::string* error);

}  // namespace renderer
