// SPDX-License-Identifier: MIT
// --automate: the tool's render equals, sample for sample, the test host
// driven with the queue points a host's automation lane gives per block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "sound.h"
#include "tool_run.h"

namespace {

using namespace rendertest;

// One automation case written twice: automate holds the tool's own arguments, lanes the same
// breakpoints converted by hand for the test host, with frame = seconds * 8000. Change both
// together, or the two renders follow different curves.
struct LaneCase {
    const char* name;
    std::vector<std::string> automate;
    int block;
    // Need not be a multiple of block: 1000 frames in blocks of 96 leave a last block of 40.
    size_t frames;
    // The lane's breakpoints by parameter index: (frame, plain) pairs.
    std::vector<std::pair<int, std::vector<std::pair<int64_t, double>>>> lanes;
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case's name
// instead of a byte dump.
void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }

// At 8 kHz: 0.05 s is frame 400, 0.0125 s frame 100.
const LaneCase laneCases[] = {
    {"cutoffRamp", {"Cutoff=0:200,0.05:8000"}, 96, 1000, {{0, {{0, 200}, {400, 8000}}}}},
    {"twoLanesOneHeldThenRamped",
     {"Cutoff=0.0125:300,0.0125:3000,0.1:40", "LP coeff=0:0,0.05:1"},
     128,
     1500,
     {{0, {{100, 300}, {100, 3000}, {800, 40}}}, {2, {{0, 0}, {400, 1}}}}},
    {"blocksOfOne", {"In coeff=0:1,0.002:-1"}, 1, 40, {{1, {{0, 1}, {16, -1}}}}},
};

// The lane's normalized value at a frame: straight lines between the
// breakpoints, held before the first and after the last.
double valueAt(const std::vector<std::pair<int64_t, double>>& points, int64_t frame)
{
    // Needs at least one point, since front() of an empty vector is undefined.
    if (frame <= points.front().first)
        return points.front().second;
    // The strict comparison makes the later of two breakpoints on one frame win. With 300 and 3000
    // both at frame 100, frame 99 gives 300 and frame 100 gives 3000. It also keeps b above a, so
    // the division below never meets zero.
    for (size_t i = 1; i < points.size(); i++)
        if (frame < points[i].first) {
            const auto [a, va] = points[i - 1];
            const auto [b, vb] = points[i];
            return va + (vb - va) * (double)(frame - a) / (double)(b - a);
        }
    return points.back().second;
}

class Automation : public ::testing::TestWithParam<LaneCase> { };

TEST_P(Automation, RenderEqualsTheTestHostWithTheSamePointsPerBlock)
{
    const LaneCase& c = GetParam();
    const std::string dir = scratchFolder(std::string("automate-") + c.name);
    const std::vector<float> signal = testSignal(c.frames, 3);
    writeSound(dir + "/in.wav", interleave({signal}, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {"--plugin", testhost::fxModule.bundle, "--block",
                                     std::to_string(c.block)};
    addRepeated(&args, "--automate", c.automate);
    args.push_back(dir + "/in.wav");
    args.push_back(dir + "/out.wav");
    ToolResult r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::map<int, double> lastSent;  // by parameter index
    auto perBlock = [&](int64_t start, int32 n, IEditController* controller,
                        testhost::ParameterChanges* changes) {
        for (const auto& [index, plainPoints] : c.lanes) {
            ParameterInfo info{};
            controller->vtbl->getParameterInfo(controller, index, &info);
            std::vector<std::pair<int64_t, double>> points;
            for (auto [frame, plain] : plainPoints)
                points.push_back(
                    {frame, controller->vtbl->plainParamToNormalized(controller, info.id, plain)});
            // At offset 0 the value at the block's start, the breakpoints
            // inside at their offsets, the value at the last sample last.
            std::vector<testhost::ScriptedPoint> queue = {{0, valueAt(points, start)}};
            for (auto [frame, normalized] : points)
                if (frame > start && frame < start + n - 1 && frame - start > queue.back().sampleOffset)
                    queue.push_back({(int32)(frame - start), valueAt(points, frame)});
            if (n > 1)
                queue.push_back({n - 1, valueAt(points, start + n - 1)});
            // Of those, a host sends the ones that change the plain value.
            std::vector<testhost::ScriptedPoint> sent;
            for (const testhost::ScriptedPoint& p : queue) {
                const double plain = controller->vtbl->normalizedParamToPlain(controller, info.id, p.value);
                if (lastSent.count(index) && lastSent[index] == plain)
                    continue;
                lastSent[index] = plain;
                sent.push_back(p);
            }
            if (!sent.empty())
                changes->add(info.id, sent);
        }
    };
    const std::vector<float> want = testHostRender(testhost::fxModule, 8000, c.block, {}, signal, perBlock);
    const std::vector<float> got = readSound(dir + "/out.wav").samples;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
            << "sample " << i << ": " << got[i] << " instead of " << want[i];
    // The sweep is heard: the output is not what a fixed setting gives.
    EXPECT_NE(got, testHostRender(testhost::fxModule, 8000, c.block, {}, signal));
}

INSTANTIATE_TEST_SUITE_P(Cases, Automation, ::testing::ValuesIn(laneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lane that holds still sends its value once, as --set does: the two
// renders are the same bit for bit, whether the value is one that 32-bit
// floats hold exactly (20 Hz) or not (8000 Hz through the exponential
// mapping), given with units or without.
TEST(Automation, ConstantLaneEqualsSet)
{
    const std::string dir = scratchFolder("automate-constant");
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = (float)(0.5 * std::sin(2 * M_PI * 382 * (double)i / 48000));
    writeSound(dir + "/in.wav", interleave({tone}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    struct Case {
        const char* lane;
        const char* set;
    };
    for (Case c :
         {Case{"Cutoff=0:8000,2:8000", "Cutoff=8000"}, Case{"Cutoff=0s:8 kHz,500ms:8kHz", "Cutoff=8000"},
          Case{"Cutoff=0:20,1:20", "Cutoff=20 Hz"}, Case{"LP coeff=0:0.3", "LP coeff=0.3"}}) {
        SCOPED_TRACE(c.lane);
        const std::vector<std::string> common = {"--plugin", testhost::fxModule.bundle, "--set",
                                                 "In coeff=0.5"};
        std::vector<std::string> lane = common, set = common;
        for (auto [args, option, value] : {std::tuple{&lane, "--automate", c.lane}, {&set, "--set", c.set}}) {
            args->insert(args->end(), {option, value, dir + "/in.wav", dir + "/" + option + ".wav"});
            ToolResult r = runTool(*args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        const std::vector<float> a = readSound(dir + "/--automate.wav").samples;
        const std::vector<float> b = readSound(dir + "/--set.wav").samples;
        ASSERT_EQ(a.size(), tone.size());
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    }
}

// A lane whose first point is 0, on a parameter whose default is not (the
// input coefficient, 1): the blocks it holds 0 are those of --set to 0,
// the first point sent though it equals the sender's starting value.
TEST(Automation, FirstPointOfZeroIsSent)
{
    const std::string dir = scratchFolder("automate-first-zero");
    const std::vector<float> signal = testSignal(9600, 5);
    writeSound(dir + "/in.wav", interleave({signal}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::vector<std::string> common = {"--plugin", testhost::fxModule.bundle, "--set", "LP coeff=0.5",
                                             dir + "/in.wav"};
    std::vector<std::string> lane = common, set = common;
    lane.insert(lane.end(), {"--automate", "In coeff=0:0,0.05:0,0.1:1", dir + "/lane.wav"});
    set.insert(set.end(), {"--set", "In coeff=0", dir + "/set.wav"});
    ASSERT_EQ(runTool(lane).exitCode, 0);
    ASSERT_EQ(runTool(set).exitCode, 0);
    const std::vector<float> a = readSound(dir + "/lane.wav").samples,
                             b = readSound(dir + "/set.wav").samples;
    ASSERT_EQ(a.size(), signal.size());
    // 0.05 s is frame 2400: the four blocks of 512 before it hold 0.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 2048 * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(a.data() + 4800, b.data() + 4800, 4800 * sizeof(float)), 0) << "the lane moves";
}

// A lane that moves restarts the filter from rest at each block where it
// sends a change: the output at the block boundary falls towards zero
// where the held setting does not.
TEST(Automation, MovingLaneRestartsTheFilterAtEachBlock)
{
    const std::string dir = scratchFolder("automate-restart");
    std::vector<float> tone(4096);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = (float)(0.5 * std::sin(2 * M_PI * 382 * (double)i / 48000));
    writeSound(dir + "/in.wav", interleave({tone}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::vector<std::string> common = {
        "--plugin", testhost::fxModule.bundle, "--set", "In coeff=0", "--set", "LP coeff=1", dir + "/in.wav"};
    std::vector<std::string> moving = common, held = common;
    moving.insert(moving.end(), {"--automate", "Cutoff=0:200,1:201", dir + "/moving.wav"});
    held.insert(held.end(), {"--set", "Cutoff=200", dir + "/held.wav"});
    ASSERT_EQ(runTool(moving).exitCode, 0);
    ASSERT_EQ(runTool(held).exitCode, 0);
    const std::vector<float> m = readSound(dir + "/moving.wav").samples,
                             h = readSound(dir + "/held.wav").samples;
    // From rest the lowpass output jumps at the boundary (the click);
    // held, it moves on smoothly. Before the first boundary both agree.
    for (size_t boundary : {512, 1024, 1536, 2048}) {
        const double jump = std::fabs(m[boundary] - m[boundary - 1]);
        const double smooth = std::fabs(h[boundary] - h[boundary - 1]);
        EXPECT_GT(jump, 3 * smooth) << "sample " << boundary;
    }
    EXPECT_EQ(std::memcmp(m.data(), h.data(), 511 * sizeof(float)), 0);
}

// Arguments the tool must refuse, with a fragment its error output must contain.
struct BadLane {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const BadLane& c, std::ostream* os) { *os << c.name; }

// Times that go back are refused, but equal times are not: a lane case above jumps at 0.0125 s.
const BadLane badLanes[] = {
    {"noPoints", {"--automate", "Cutoff="}, "--automate wants NAME=TIME:VALUE"},
    {"noColon", {"--automate", "Cutoff=0.5"}, "\"0.5\" is no TIME:VALUE"},
    {"negativeTime", {"--automate", "Cutoff=-1:300"}, "is no TIME:VALUE with a time of 0 or more"},
    {"timeGoesBack", {"--automate", "Cutoff=1:300,0.5:400"}, "the times must not go back"},
    {"valueOutOfRange", {"--automate", "Cutoff=0:300,1:30000"}, "Cutoff=30000 is outside its range"},
    {"unknownParameter", {"--automate", "Q=0:1"}, "unknown parameter \"Q\""},
    {"alsoSet", {"--set", "Cutoff=100", "--automate", "Cutoff=0:300"}, "already given by --set"},
};

class BadAutomation : public ::testing::TestWithParam<BadLane> { };

TEST_P(BadAutomation, IsRefusedAsBadUsage)
{
    const BadLane& c = GetParam();
    const std::string dir = scratchFolder(std::string("bad-lane-") + c.name);
    // The input is a valid file, leaving the case's arguments as the only reason to refuse.
    writeSound(dir + "/in.wav", interleave({testSignal(100, 1)}, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {"--plugin", testhost::fxModule.bundle};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir + "/in.wav");
    args.push_back(dir + "/out.wav");
    ToolResult r = runTool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refusal must leave no output behind, not even a partial out.wav.
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"in.wav"}));
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BadAutomation, ::testing::ValuesIn(badLanes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
