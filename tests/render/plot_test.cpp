// SPDX-License-Identifier: MIT
// The plots a user looks at, at extreme cutoffs and rates: no text covers
// another or a curve (the SVG's texts measured against each other and
// against every point of the curves), the frequency axis labelled from
// 10 Hz, and a CSV of plain numbers that stops below half the rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

struct Box {
    std::string text;
    double left, right, top, bottom;
};

// The texts of an SVG that gnuplot wrote, each as the box it takes: a
// Sans character is at most 0.62 of the font size wide, a line from 0.8
// above the baseline to 0.25 below. Rotated texts (the axis titles, at the
// far left) are left out.
std::vector<Box> textBoxes(const std::string& svg)
{
    static const std::regex text(
        "<g transform=\"translate\\(([0-9.]+),([0-9.]+)\\)\"[^>]*font-size=\"([0-9.]+)\""
        "[^>]*text-anchor=\"(\\w+)\"[^>]*>\\s*<text>(.*?)</text>");
    static const std::regex tags("<[^>]*>");
    std::vector<Box> boxes;
    for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
        const std::smatch& m = *it;
        const double x = std::stod(m[1]), y = std::stod(m[2]), size = std::stod(m[3]);
        const std::string content = std::regex_replace(m[5].str(), tags, "");
        if (content.empty())
            continue;
        const double width = 0.62 * size * (double)content.size();
        const std::string anchor = m[4];
        const double left = anchor == "start" ? x : anchor == "middle" ? x - width / 2 : x - width;
        boxes.push_back({content, left, left + width, y - 0.8 * size, y + 0.25 * size});
    }
    return boxes;
}

// Every point of the curves: the paths drawn in the curves' colours.
std::vector<std::pair<double, double>> curvePoints(const std::string& svg)
{
    static const std::set<std::string> colours = {"31,95,168",   "192,57,43",   "46,139,62",   "142,68,173",
                                                  "170,200,236", "240,184,176", "172,224,184", "215,189,226"};
    static const std::regex path("<path stroke='rgb\\(([0-9, ]+)\\)'[^>]*d='([^']*)'");
    static const std::regex point("([0-9.]+),([0-9.]+)");
    std::vector<std::pair<double, double>> points;
    for (std::sregex_iterator it(svg.begin(), svg.end(), path), end; it != end; ++it) {
        std::string rgb = (*it)[1];
        rgb.erase(std::remove(rgb.begin(), rgb.end(), ' '), rgb.end());
        if (!colours.count(rgb))
            continue;
        const std::string d = (*it)[2];
        for (std::sregex_iterator p(d.begin(), d.end(), point); p != std::sregex_iterator(); ++p)
            points.push_back({std::stod((*p)[1]), std::stod((*p)[2])});
    }
    return points;
}

void expectReadableAndClean(const std::string& stem, double rate)
{
    const std::string svg = readText(stem + ".svg");
    const std::vector<Box> boxes = textBoxes(svg);
    ASSERT_GT(boxes.size(), 20u);
    for (size_t i = 0; i < boxes.size(); i++)
        for (size_t j = i + 1; j < boxes.size(); j++) {
            const Box &a = boxes[i], &b = boxes[j];
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << "\"" << a.text << "\" and \"" << b.text << "\" overlap";
        }
    const std::vector<std::pair<double, double>> points = curvePoints(svg);
    ASSERT_GT(points.size(), 100u);
    for (const Box& b : boxes)
        for (auto [x, y] : points)
            if (x > b.left && x < b.right && y > b.top && y < b.bottom) {
                ADD_FAILURE() << "\"" << b.text << "\" covers the curve at " << x << "," << y;
                break;
            }
    // The axis is labelled from its first decade, in both panels.
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.text == "10"; }), 2);

    std::istringstream csv(readText(stem + ".csv"));
    std::string line;
    std::getline(csv, line);
    const auto columns = std::count(line.begin(), line.end(), ',');
    double last = 0;
    while (std::getline(csv, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), columns) << line;
        EXPECT_EQ(line.find_first_not_of("0123456789.,-"), std::string::npos) << line;
        std::istringstream cells(line);
        std::string cell;
        for (int i = 0; std::getline(cells, cell, ','); i++) {
            if (!cell.empty() && i > 0) {
                EXPECT_GT(std::stod(cell), -200) << "a sentinel level in " << line;
            }
        }
        last = std::stod(line);
    }
    EXPECT_LT(last, rate / 2);
    EXPECT_GT(last, 0.99 * rate / 2);
}

struct PlotCase {
    const char* name;
    int rate;
    std::vector<std::string> sets;
};

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.name; }

const PlotCase plotCases[] = {
    {"lowpass5kAt96k", 96000, {"Cutoff=5000", "In coeff=0", "LP coeff=1"}},
    {"highpass20At8k", 8000, {"Cutoff=20", "LP coeff=-1"}},
    {"lowpassNearHalfTheRateAt8k", 8000, {"Cutoff=3900", "In coeff=0", "LP coeff=1"}},
    {"cutoffAboveHalfTheRateAt22k", 22050, {"Cutoff=20000", "In coeff=0", "LP coeff=1"}},
    {"mix20kAt44k", 44100, {"Cutoff=20000", "In coeff=0.3", "LP coeff=-0.8"}},
    {"lowpass20At768k", 768000, {"Cutoff=20", "In coeff=0", "LP coeff=1"}},
    {"highpass20kAt48k", 48000, {"Cutoff=20000", "LP coeff=-1"}},
};

class Plots : public ::testing::TestWithParam<PlotCase> { };

TEST_P(Plots, NoTextCoversAnotherOrACurve)
{
    const PlotCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("plot-") + c.name);
    std::vector<std::string> args = {"--plugin", testhost::fxModule.bundle, "--rate", std::to_string(c.rate)};
    addRepeated(&args, "--set", c.sets);
    args.push_back("--response");
    args.push_back(dir + "/plot");
    ToolResult r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectReadableAndClean(dir + "/plot", c.rate);
}

INSTANTIATE_TEST_SUITE_P(Cases, Plots, ::testing::ValuesIn(plotCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo's plot: three curves and their ideal ones, the longest key.
TEST(Plots, DemoPlotIsReadable)
{
    for (int rate : {8000, 48000, 192000}) {
        SCOPED_TRACE(rate);
        const std::string dir = scratchFolder("plot-demo-" + std::to_string(rate));
        ToolResult r = runTool(
            {"--plugin", testhost::fxModule.bundle, "-q", "--rate", std::to_string(rate), "--demo", dir});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectReadableAndClean(dir + "/responses", rate);
    }
}

}  // namespace
