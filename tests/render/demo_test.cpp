// SPDX-License-Identifier: MIT
// The embedded demo: four WAV files of the test signal (three settings
// and a cutoff sweep) and one plot of the three fixed responses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

double energy(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += (double)v * v;
    return sum;
}

TEST(Demo, WritesFourRendersAndOnePlot)
{
    const std::string dir = scratchFolder("demo") + "/new/folder";
    ToolResult r = runTool({"--plugin", testhost::fxModule.bundle, "--demo", dir});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        folderEntries(dir),
        (std::vector<std::string>{"highpass-1kHz.wav", "lowpass-1kHz.wav", "passthrough.wav", "responses.csv",
                                  "responses.png", "responses.svg", "sweep-lowpass.wav", "sweep-restart.csv",
                                  "sweep-restart.png", "sweep-restart.svg"}));
    const Sound pass = readSound(dir + "/passthrough.wav");
    const Sound low = readSound(dir + "/lowpass-1kHz.wav");
    const Sound high = readSound(dir + "/highpass-1kHz.wav");
    const Sound sweep = readSound(dir + "/sweep-lowpass.wav");
    for (const Sound* s : {&pass, &low, &high, &sweep}) {
        EXPECT_EQ(s->rate, 48000);
        EXPECT_EQ(s->channels, 1);
        EXPECT_EQ(s->format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24) << "24 bits: extensible";
        EXPECT_EQ(s->frames(), 9 * 48000);
    }
    // The sweep runs from 20 Hz up over its first six seconds: its first
    // second lies below 1 kHz, its last second above.
    auto part = [](const Sound& s, double from, double to) {
        return std::vector<float>(s.samples.begin() + (long)(from * 48000),
                                  s.samples.begin() + (long)(to * 48000));
    };
    EXPECT_GT(energy(part(low, 0, 1)), 10 * energy(part(high, 0, 1)));
    EXPECT_GT(energy(part(high, 5, 6)), 10 * energy(part(low, 5, 6)));
    EXPECT_NEAR(energy(part(pass, 0, 9)), energy(part(low, 0, 9)) + energy(part(high, 0, 9)),
                0.05 * energy(part(pass, 0, 9)))
        << "complementary pair";
    // The swept lowpass opens over the noise burst (6.5 to 8.5 s): its
    // cutoff rises from about 2.8 to 6.5 kHz, so the second half is louder.
    EXPECT_GT(energy(part(sweep, 7.5, 8.5)), 1.2 * energy(part(sweep, 6.5, 7.5)));

    std::istringstream csv(readText(dir + "/responses.csv"));
    std::string header;
    std::getline(csv, header);
    for (const char* key : {"passthrough", "lowpass", "highpass"})
        for (const char* column : {"_magnitude_db", "_phase_deg", "_ideal_magnitude_db", "_ideal_phase_deg"})
            EXPECT_NE(header.find(std::string(key) + column), std::string::npos) << header;
    // The restart plot's data: the sweep's samples as in its file, the
    // held setting's smooth, and a step in the sweep at the boundary only.
    std::istringstream restart(readText(dir + "/sweep-restart.csv"));
    std::getline(restart, header);
    EXPECT_EQ(header, "sample,swept,held");
    std::vector<std::array<double, 3>> rows;
    for (std::string line; std::getline(restart, line);) {
        std::array<double, 3> row{};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &row[0], &row[1], &row[2]), 3) << line;
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 384u);
    size_t biggest = 1;
    for (size_t i = 1; i < rows.size(); i++) {
        // The file holds the sweep rounded to 24 bits.
        EXPECT_NEAR(rows[i][1], sweep.samples[(size_t)rows[i][0]], 1e-6) << "sample " << rows[i][0];
        EXPECT_LT(std::fabs(rows[i][2] - rows[i - 1][2]), 0.01) << "held: smooth";
        if (std::fabs(rows[i][1] - rows[i - 1][1]) > std::fabs(rows[biggest][1] - rows[biggest - 1][1]))
            biggest = i;
    }
    EXPECT_EQ(rows[biggest][0], 12288) << "the step at the first boundary after 0.25 s (24 blocks of 512)";
    EXPECT_GT(std::fabs(rows[biggest][1] - rows[biggest - 1][1]), 0.1);
    for (const char* name : {"/passthrough.wav", "/lowpass-1kHz.wav", "/highpass-1kHz.wav",
                             "/sweep-lowpass.wav", "/responses.png"})
        EXPECT_NE(r.out.find(dir + name), std::string::npos) << r.out;
}

}  // namespace
