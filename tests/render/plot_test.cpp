// SPDX-License-Identifier: MIT
// The plots a user looks at, at extreme cutoffs and rates: no text covers
// another or a curve (the SVG's texts measured against each other and
// against every point of the curves), the frequency axis labelled from
// 10 Hz, every curve with a swatch of its own colour and style in a key
// beside the panels, the axes named with their units, and a CSV of plain
// numbers that stops below half the rate. The demo's restart plot: time
// in milliseconds, the amplitude's scale named, no text over another.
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
        std::string content = std::regex_replace(m[5].str(), tags, "");
        content.erase(0, content.find_first_not_of(' '));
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
const std::set<std::string>& curveColours()
{
    static const std::set<std::string> colours = {"31,95,168",   "192,57,43",   "46,139,62",   "142,68,173",
                                                  "170,200,236", "240,184,176", "172,224,184", "215,189,226"};
    return colours;
}

std::vector<std::pair<double, double>> curvePoints(const std::string& svg)
{
    const std::set<std::string>& colours = curveColours();
    static const std::regex path("<path stroke='rgb\\(([0-9, ]+)\\)'[^>]*d='([^']*)'");
    static const std::regex point("([0-9.]+),([0-9.]+)");
    std::vector<std::pair<double, double>> points;
    for (std::sregex_iterator it(svg.begin(), svg.end(), path), end; it != end; ++it) {
        std::string rgb = (*it)[1];
        rgb.erase(std::remove(rgb.begin(), rgb.end(), ' '), rgb.end());
        if (!colours.count(rgb))
            continue;
        // A straight run is drawn as one segment: its points every pixel.
        const std::string d = (*it)[2];
        std::pair<double, double> last{0, 0};
        for (std::sregex_iterator p(d.begin(), d.end(), point); p != std::sregex_iterator(); ++p) {
            const std::pair<double, double> next{std::stod((*p)[1]), std::stod((*p)[2])};
            const bool moved = d[(size_t)p->position() - 1] == 'M';
            const int steps =
                moved ? 1 : std::max(1, (int)std::hypot(next.first - last.first, next.second - last.second));
            for (int i = 1; i <= steps; i++)
                points.push_back({last.first + (next.first - last.first) * i / steps,
                                  last.second + (next.second - last.second) * i / steps});
            if (moved)
                points.back() = next;
            last = next;
        }
    }
    return points;
}

// A stroke as drawn: its colour, its width (from the group around it)
// and its dashes, with the subpaths of its path (each from an M).
struct Stroke {
    std::string style;
    std::vector<std::vector<std::pair<double, double>>> parts;
};

std::vector<Stroke> curveStrokes(const std::string& svg)
{
    static const std::regex tag("<g [^>]*stroke-width=\"([0-9.]+)\"|<path stroke='rgb\\(([0-9, ]+)\\)'"
                                "( stroke-dasharray='[^']*')?\\s*d='([^']*)'");
    static const std::regex point("([0-9.]+),([0-9.]+)");
    std::vector<Stroke> strokes;
    std::string width;
    for (std::sregex_iterator it(svg.begin(), svg.end(), tag), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            width = m[1];
            continue;
        }
        std::string rgb = m[2];
        rgb.erase(std::remove(rgb.begin(), rgb.end(), ' '), rgb.end());
        if (!curveColours().count(rgb))
            continue;
        Stroke s{rgb + " width " + width + (m[3].matched ? " dashed" : ""), {}};
        const std::string d = m[4];
        for (std::sregex_iterator p(d.begin(), d.end(), point); p != std::sregex_iterator(); ++p) {
            if (d[(size_t)p->position() - 1] == 'M')
                s.parts.emplace_back();
            s.parts.back().push_back({std::stod((*p)[1]), std::stod((*p)[2])});
        }
        strokes.push_back(s);
    }
    return strokes;
}

// Every curve has a swatch in the key with its colour, width and dashes,
// and every swatch a curve; the swatches stand right of the panels and
// within their height, not below them.
void expectKeyMatchesCurves(const std::string& svg)
{
    std::set<std::string> curves, swatches;
    double right = 0;
    std::vector<std::pair<std::string, std::pair<double, double>>> swatchPlaces;
    for (const Stroke& s : curveStrokes(svg))
        for (const auto& part : s.parts) {
            // A swatch: a short level line (a level curve spans a panel).
            if (part.size() == 2 && part[0].second == part[1].second &&
                std::fabs(part[1].first - part[0].first) < 100) {
                swatches.insert(s.style);
                swatchPlaces.push_back({s.style, part[0]});
                continue;
            }
            curves.insert(s.style);
            for (auto [x, y] : part)
                right = std::max(right, x);
        }
    // The panels' height: where their grid lines run.
    static const std::regex grid(
        "<path stroke='rgb\\(221, 221, 221\\)'[^>]*class=\"gridline\"\\s*d='M[0-9.]+,([0-9.]+) "
        "L[0-9.]+,([0-9.]+)");
    double top = 1e9, bottom = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), grid), end; it != end; ++it)
        for (int i : {1, 2})
            top = std::min(top, std::stod((*it)[i])), bottom = std::max(bottom, std::stod((*it)[i]));
    EXPECT_EQ(swatches, curves) << "the key's swatches and the curves drawn differ";
    for (const auto& [style, at] : swatchPlaces) {
        EXPECT_GT(at.first, right) << style << ": a swatch not beside the panels";
        EXPECT_TRUE(at.second >= top && at.second <= bottom)
            << style << ": a swatch above or below the panels";
    }
}

// The axis titles (rotated ones too) name what each axis shows and its unit.
void expectAxisTitles(const std::string& svg, const std::vector<std::string>& titles)
{
    for (const std::string& title : titles)
        EXPECT_NE(svg.find("<text><tspan font-family=\"Sans\" >" + title + "</tspan></text>"),
                  std::string::npos)
            << "no axis title \"" << title << "\"";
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
    expectKeyMatchesCurves(svg);
    expectAxisTitles(svg, {"frequency (Hz)", "magnitude (dB)", "phase (degrees)"});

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

// The restart plot: time along in milliseconds (the CSV counts samples),
// the amplitude up with its scale, and no text over another or outside the
// picture.
TEST(Plots, RestartPlotIsInMillisecondsAndReadable)
{
    const std::string dir = scratchFolder("plot-restart");
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "-q", "--demo", dir});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string svg = readText(dir + "/sweep-restart.svg");
    expectAxisTitles(svg, {"time (ms)", "amplitude (full scale = 1)"});
    const std::vector<Box> boxes = textBoxes(svg);
    ASSERT_GT(boxes.size(), 10u);
    // The sweep's first boundary after 0.25 s at 48 kHz: 12288 samples, 256 ms.
    int ticks = 0;
    for (const Box& b : boxes) {
        EXPECT_GE(b.left, 0) << "\"" << b.text << "\" starts outside the picture";
        if (b.text.find_first_not_of("0123456789") == std::string::npos && b.bottom > 380) {
            const double ms = std::stod(b.text);
            EXPECT_TRUE(ms > 250 && ms < 262) << "a time tic of " << b.text << ", not in ms";
            ticks++;
        }
    }
    EXPECT_GT(ticks, 3);
    EXPECT_NE(svg.find("block boundary at 256 ms"), std::string::npos);
    for (size_t i = 0; i < boxes.size(); i++)
        for (size_t j = i + 1; j < boxes.size(); j++) {
            const Box &a = boxes[i], &b = boxes[j];
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << "\"" << a.text << "\" and \"" << b.text << "\" overlap";
        }
}

}  // namespace
