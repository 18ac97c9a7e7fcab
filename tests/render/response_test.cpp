// SPDX-License-Identifier: MIT
// The measured response at 48 kHz of the three basic settings, checked
// against the bilinear transform of the analog prototype, computed here
// on its own; and the plot files drawn from it.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

// Runs the render tool with --response and holds the CSV it writes against a first-order filter
// computed here. A case's coefficients become --set options, the measured rows are read back and
// compared with the bilinear curve, and then the -3 dB point and the plot files are checked. A
// separate test feeds in a sound file and expects the sweep to end just below half of that file's
// rate. The reader takes the columns by position, so it must follow the header it expects.
struct Row {
    double frequency, db, degrees, idealDb, idealDegrees;
};

// The header check does not stop the function, so a missing or empty file gives a test failure and
// no rows. Callers must check the row count before they use front() or back().
std::vector<Row> readCsv(const std::string& path)
{
    std::istringstream in(readText(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frequency_hz,magnitude_db,phase_deg,ideal_magnitude_db,ideal_phase_deg");
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        Row r{};
        char comma;
        std::istringstream fields(line);
        fields >> r.frequency >> comma >> r.db >> comma >> r.degrees >> comma >> r.idealDb >> comma >>
            r.idealDegrees;
        rows.push_back(r);
    }
    return rows;
}

// a + b·ωc/(s + ωc) through the bilinear transform prewarped at fc.
std::complex<double> bilinear(double a, double b, double fc, double fs, double f)
{
    // Prewarping makes the digital curve meet the analog one exactly at fc. For 1000 Hz at 48 kHz
    // k is about 0.0655, and at f = fc the lowpass is 1/(1 + j), magnitude 0.7071 or -3.01 dB.
    const double k = std::tan(std::numbers::pi * fc / fs);
    const std::complex<double> zInv = std::polar(1.0, -2 * std::numbers::pi * f / fs);
    // This is k/(s + k) with s = (1 - zInv)/(1 + zInv), multiplied out by (1 + zInv) so that
    // nothing divides by zero at half the rate, where zInv is -1.
    const std::complex<double> lowpass = k * (1.0 + zInv) / ((k + 1) + (k - 1) * zInv);
    return a + b * lowpass;
}

double decibels(std::complex<double> h) { return 20 * std::log10(std::abs(h)); }

// The frequency where the magnitude falls through level, interpolated in log frequency.
double crossing(const std::vector<Row>& rows, double level, bool falling)
{
    for (size_t i = 1; i < rows.size(); i++) {
        const Row &p = rows[i - 1], &q = rows[i];
        // One comparison of each pair is strict, so q.db differs from p.db and the division has a
        // nonzero divisor. From -2.9 to -3.1 dB, the level -3.0103 gives t ≈ 0.55.
        if (falling ? (p.db >= level && q.db < level) : (p.db < level && q.db >= level)) {
            const double t = (level - p.db) / (q.db - p.db);
            return std::exp(std::log(p.frequency) + t * (std::log(q.frequency) - std::log(p.frequency)));
        }
    }
    // NAN makes the caller's EXPECT_NEAR fail, so a curve that never crosses cannot pass.
    return NAN;
}

struct ResponseCase {
    const char* name;
    double a, b;  // input and lowpass coefficient
    double cutoff;
    int crossingDirection;  // +1 rising through -3.01 dB, -1 falling, 0 none
    double tolerance;       // dB from the bilinear curve, 20 Hz to 20 kHz
};

// Test names and failure messages show the case by its name.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

const ResponseCase responseCases[] = {
    {"lowpass", 0, 1, 1000, -1, 0.1},
    {"highpass", 1, -1, 1000, +1, 0.1},
    {"passthrough", 1, 0, 1000, 0, 0.001},
};

class Response48k : public ::testing::TestWithParam<ResponseCase> { };

TEST_P(Response48k, MatchesTheBilinearTransform)
{
    const ResponseCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("response-") + c.name);
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--set",
                            "Cutoff=" + std::to_string(c.cutoff), "--set", "In coeff=" + std::to_string(c.a),
                            "--set", "LP coeff=" + std::to_string(c.b), "--response", dir + "/plot.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> rows = readCsv(dir + "/plot.csv");
    ASSERT_GT(rows.size(), 200u);
    EXPECT_DOUBLE_EQ(rows.front().frequency, 10.0);
    EXPECT_DOUBLE_EQ(rows.back().frequency, 0.999 * 24000.0) << "just below half the rate";

    double worst = 0, worstIdealColumn = 0, worstPhase = 0;
    for (const Row& row : rows) {
        const std::complex<double> h = bilinear(c.a, c.b, c.cutoff, 48000, row.frequency);
        if (row.frequency >= 20 && row.frequency <= 20000) {
            worst = std::fmax(worst, std::fabs(row.db - decibels(h)));
            worstIdealColumn = std::fmax(worstIdealColumn, std::fabs(row.idealDb - decibels(h)));
            worstPhase = std::fmax(worstPhase, std::fabs(row.degrees - std::arg(h) * 180 / std::numbers::pi));
        }
    }
    EXPECT_LE(worst, c.tolerance) << "measured magnitude against the bilinear curve";
    EXPECT_LE(worstIdealColumn, 1e-5) << "the plot's ideal curve";
    EXPECT_LE(worstPhase, 0.5) << "measured phase in degrees";

    if (c.crossingDirection != 0) {
        const double f = crossing(rows, -3.0103, c.crossingDirection < 0);
        EXPECT_NEAR(f, c.cutoff, 0.01 * c.cutoff);
    } else {
        for (const Row& row : rows)
            EXPECT_LE(std::fabs(row.db), 0.001) << "at " << row.frequency << " Hz";
    }

    const std::string png = readText(dir + "/plot.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::string svg = readText(dir + "/plot.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("cutoff 1 kHz"), std::string::npos);
    // The prewarping limit lies on the axis's right border, where a marker
    // would not show: it is not labelled as if it did.
    EXPECT_EQ(svg.find("prewarping limit"), std::string::npos);
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"plot.csv", "plot.png", "plot.svg"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Response48k, ::testing::ValuesIn(responseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With files, the response is measured at the file's rate.
TEST(Response, WithFilesAtTheFilesRate)
{
    const std::string dir = scratchFolder("response-file-rate");
    writeSound(dir + "/in.wav", interleave({testSignal(2000, 5)}, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--response", dir + "/plot",
                            dir + "/in.wav", dir + "/out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> rows = readCsv(dir + "/plot.csv");
    ASSERT_FALSE(rows.empty());
    // 22027.95 Hz; a sweep at 48 kHz would end at 23976 Hz.
    EXPECT_DOUBLE_EQ(rows.back().frequency, 0.999 * 22050.0);
    EXPECT_NE(r.out.find("response at 44100 Hz"), std::string::npos) << r.out;
}

}  // namespace
