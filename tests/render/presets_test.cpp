// SPDX-License-Identifier: MIT
// Presets: the shipped .vstpreset files hold each edition's own class id
// and the state its processor gives for the preset's values; --preset
// renders as --set with those values; --save-preset writes what the
// factory wrote; files that are not the plug-in's are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "module.h"
#include "preset_file.h"
#include "sound.h"
#include "state_values.h"
#include "test_constants.h"
#include "tool_run.h"

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// One row for each file the preset folder must hold: name is the file name without its extension,
// and the numbers are the plain values of parameters 0, 1 and 2 in that order.
struct ShippedPreset {
    const char* name;
    // The output is the input times one coefficient plus its lowpass times the other. With 1 and
    // -1 the lows cancel, which leaves a highpass; with 0.5 and 0.5 the gain is 1 at 0 Hz and 0.5
    // far above the cutoff, and 20*log10(0.5) is the shelf's -6 dB.
    double cutoff, inputCoeff, lowpassCoeff;
};

// What a user finds in the preset folders.
const ShippedPreset shipped[] = {
    {"Pass-through", 1000, 1, 0},           {"Lowpass 1 kHz", 1000, 0, 1},
    {"Highpass 1 kHz", 1000, 1, -1},        {"Highpass 80 Hz (rumble cut)", 80, 1, -1},
    {"Lowpass 5 kHz (soften)", 5000, 0, 1}, {"High shelf -6 dB at 2 kHz", 2000, 0.5, 0.5},
    {"Polarity invert", 1000, -1, 0},
};

// The folder is named after the audio class inside the module, so the module is opened and asked
// for it. A renamed class therefore moves the folder these tests look in.
std::string presetFolder(const testhost::ModuleFile& m)
{
    testhost::Module module(m.path);
    std::string name;
    // The loop has no break: with several audio classes the last name would win, and with none the
    // path would end at the vendor's folder.
    for (const testhost::ClassEntry& c : module.classes())
        if (c.category == "Audio Module Class")
            name = c.name;
    return std::string(PRESETS_DIR) + "/" + published::vendor + "/" + name;
}

// Takes the id from the module itself, so the tests hold no second copy that could go stale.
std::string classIdOf(const testhost::ModuleFile& m)
{
    testhost::Module module(m.path);
    Uid cid{};
    // An ASSERT cannot be used in a function that returns a value. After a failed lookup the test
    // goes on, which is why cid starts out zeroed.
    EXPECT_TRUE(module.classIdOf("Audio Module Class", &cid));
    return testhost::presetClassId(cid, false);
}

// Building from the iterator range keeps zero bytes, which a binary preset may hold anywhere.
std::vector<uint8_t> bytesOf(const std::string& path)
{
    const std::string text = readText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The inverse of bytesOf. It also goes by range, so zero bytes do not cut the text short, and an
// empty vector gives an empty file.
std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The parameter is the module of one edition, so the TEST_P cases below run once for each entry of
// testhost::moduleFiles.
class Presets : public ::testing::TestWithParam<testhost::ModuleFile> { };

TEST_P(Presets, ShippedFilesHoldTheProcessorsOwnStateAndRenderAsTheirValues)
{
    const testhost::ModuleFile& m = GetParam();
    const std::string folder = presetFolder(m);
    // The whole listing is compared, so a stray file in the folder fails as much as a missing one.
    // A new preset needs a row in shipped.
    std::vector<std::string> expectedFiles;
    for (const ShippedPreset& p : shipped)
        expectedFiles.push_back(std::string(p.name) + ".vstpreset");
    // The table is in reading order and the listing is compared in byte order, where "High shelf"
    // comes before "Highpass" because a space sorts before 'p'.
    std::sort(expectedFiles.begin(), expectedFiles.end());
    ASSERT_EQ(folderEntries(folder), expectedFiles);

    // The edition is part of the name, so the runs for different editions do not write over each
    // other's files.
    const std::string dir = scratchFolder(std::string("presets-") + m.edition);
    const std::vector<float> signal = testSignal(5000, 12);
    writeSound(dir + "/in.wav", interleave({signal}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    for (const ShippedPreset& p : shipped) {
        SCOPED_TRACE(p.name);
        const std::string file = folder + "/" + p.name + ".vstpreset";
        testhost::PresetFile preset;
        std::string error;
        // Nothing below means anything without a parsed preset, so a failure here ends the test,
        // including the presets still to come.
        ASSERT_TRUE(testhost::parsePreset(bytesOf(file), &preset, &error)) << error;
        EXPECT_EQ(preset.classId, classIdOf(m));
        // Pairs of parameter index and plain value. The same list feeds the expected state and the
        // expected render, so file and sound are checked against one source.
        const std::vector<PlainValue> values = {{0, p.cutoff}, {1, p.inputCoeff}, {2, p.lowpassCoeff}};
        EXPECT_EQ(preset.componentState, testHostState(m, values));
        EXPECT_FALSE(preset.hasControllerState) << "the controller keeps no state of its own";

        // No --block is given, so the tool's default has to give the same samples as the test
        // host's blocks of 512 frames.
        ToolResult r = runTool({"--plugin", m.bundle, "--preset", file, dir + "/in.wav", dir + "/out.wav"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The preset reaches the processor as its state, --set as queue
        // points: the same filter from the first sample.
        EXPECT_EQ(readSound(dir + "/out.wav").samples, testHostRender(m, 48000, 512, values, signal));
    }
}

// --preset NAME finds the file in the user's preset folder, whatever the
// case; --list names the presets there.
TEST_P(Presets, ByNameFromTheUsersPresetFolder)
{
    const testhost::ModuleFile& m = GetParam();
    // A scratch folder stands in for the user's home, so presets of whoever runs the tests cannot
    // change the listing or the lookup.
    const std::string home = scratchFolder(std::string("preset-home-") + m.edition);
    const fs::path folder = fs::path(home) / ".vst3/presets" / published::vendor;
    // The vendor's folder must exist before the link is made in it. The link carries the product's
    // name, which completes the path .vst3/presets/vendor/product.
    fs::create_directories(folder);
    fs::create_directory_symlink(presetFolder(m), folder / fs::path(presetFolder(m)).filename());
    const std::vector<std::string> env = {"HOME=" + home};
    writeSound(home + "/in.wav", interleave({testSignal(3000, 2)}, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    // The name is typed with the case wrong in both directions: the file has a capital L and a
    // small k.
    ToolResult byName =
        runTool({"--plugin", m.bundle, "--preset", "lowpass 1 KHZ", home + "/in.wav", home + "/a.wav"}, env);
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    // Cutoff is left out because the preset's 1000 Hz is also the parameter's default, so two
    // values are enough to match Lowpass 1 kHz.
    ToolResult bySet = runTool({"--plugin", m.bundle, "--set", "In coeff=0", "--set", "LP coeff=1",
                                home + "/in.wav", home + "/b.wav"},
                               env);
    ASSERT_EQ(bySet.exitCode, 0) << bySet.err;
    EXPECT_EQ(readSound(home + "/a.wav").samples, readSound(home + "/b.wav").samples);
    EXPECT_NE(byName.out.find("output: "), std::string::npos);

    ToolResult list = runTool({"--plugin", m.bundle, "--list"}, env);
    // Two neighbours in one string check the sorting, the indent and the missing extension
    // together.
    EXPECT_NE(list.out.find("presets:\n  High shelf -6 dB at 2 kHz\n  Highpass 1 kHz\n"), std::string::npos)
        << list.out;
    // An unknown name gives exit code 2, while a preset file that is found but refused gives 1 in
    // the tests below.
    ToolResult missing =
        runTool({"--plugin", m.bundle, "--preset", "Bandpass", home + "/in.wav", home + "/c.wav"}, env);
    EXPECT_EQ(missing.exitCode, 2) << "an unknown name is bad usage";
    EXPECT_NE(missing.err.find("no preset \"Bandpass\" for "), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("the presets are:\n  High shelf"), std::string::npos) << missing.err;
}

// The settings as the renderer prints them: every parameter of the list,
// by its title, with its plain value (as printf's %.6g) and units.
std::string settingsTextOf(const statecodec::Values& v)
{
    // For 80, 1 and -1 this gives "Cutoff 80 Hz, Input coefficient 1, Lowpass coefficient -1".
    std::string s;
    for (int i = 0; i < parameterCount; ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "%.6g", (double)v.value[i]);
        s += (i == 0 ? "" : ", ") + std::string(parameterList[i].title) + " " + value;
        // A parameter without units gets no trailing space, as the coefficients show.
        if (parameterList[i].units[0] != 0)
            s += " " + std::string(parameterList[i].units);
    }
    return s;
}

// --save-preset writes what the factory presets are made of: the state
// for the settings, after a preset when one is given.
TEST_P(Presets, SavedPresetIsTheFactorysForTheSameValues)
{
    const testhost::ModuleFile& m = GetParam();
    const std::string dir = scratchFolder(std::string("save-preset-") + m.edition);
    // No sound files are given: saving a preset works without rendering. The input coefficient is
    // not set, so its default of 1 has to end up in the file.
    ToolResult r = runTool({"--plugin", m.bundle, "--set", "Cutoff=80", "--set", "LP coeff=-1",
                            "--save-preset", dir + "/mine.vstpreset"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("preset: " + dir + "/mine.vstpreset (" +
                         settingsTextOf(statecodec::Values(80.0f, 1.0f, -1.0f)) + ")"),
              std::string::npos)
        << r.out;
    // The comparison is of whole files, so header, class id, state and chunk list must all match
    // to the byte.
    EXPECT_EQ(readText(dir + "/mine.vstpreset"),
              readText(presetFolder(m) + "/Highpass 80 Hz (rumble cut).vstpreset"));

    // The preset brings 1000, 0 and 1, and --set then replaces the cutoff, which makes 5000, 0 and
    // 1. Applied the other way round, the preset would put 1000 back.
    ToolResult over = runTool({"--plugin", m.bundle, "--preset", presetFolder(m) + "/Lowpass 1 kHz.vstpreset",
                               "--set", "Cutoff=5000", "--save-preset", dir + "/over.vstpreset"});
    ASSERT_EQ(over.exitCode, 0) << over.err;
    EXPECT_EQ(readText(dir + "/over.vstpreset"),
              readText(presetFolder(m) + "/Lowpass 5 kHz (soften).vstpreset"));
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// which binds the edition strings too.
INSTANTIATE_TEST_SUITE_P(Editions, Presets, ::testing::ValuesIn(testhost::moduleFiles),
                         [](const auto& info) { return std::string(info.param.edition); });

// A preset file of the other edition, without --plugin: rendered with that
// edition when it is installed (and said), else refused naming the
// plug-in it needs; with --plugin naming this edition, refused naming it.
TEST(Presets, OtherEditionsPresetTakesThatEdition)
{
    const testhost::ModuleFile& fx = testhost::fxModule;
    // The test needs this entry to be a different edition from fxModule.
    const testhost::ModuleFile& other = testhost::moduleFiles[1];
    const std::string home = scratchFolder("other-edition");
    fs::create_directories(home + "/.vst3");
    const std::vector<std::string> env = {"HOME=" + home};
    writeSound(home + "/in.wav", interleave({testSignal(3000, 2)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::string preset = presetFolder(other) + "/Highpass 1 kHz.vstpreset";
    const std::string product = fs::path(presetFolder(other)).filename().string();
    // The target is made absolute because a relative link is resolved from the link's own folder,
    // not from the working directory.
    auto install = [&](const testhost::ModuleFile& m) {
        fs::create_directory_symlink(fs::absolute(m.bundle),
                                     home + "/.vst3/" + fs::path(m.bundle).filename().string());
    };
    const std::vector<std::string> render = {"--preset", preset, home + "/in.wav", home + "/out.wav"};

    // With just the fx edition installed, the preset is recognised but its plug-in is not found.
    // The same command is run again after the second install.
    install(fx);
    ToolResult missing = runTool(render, env);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("; it needs " + product + ", and no plug-in " +
                               fs::path(other.bundle).filename().string() + " in the folders hosts search"),
              std::string::npos)
        << missing.err;

    install(other);
    ToolResult taken = runTool(render, env);
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    // The switch of plug-in is told on stderr, though the run succeeds.
    EXPECT_NE(
        taken.err.find("iir1-render: the preset " + preset + " is for " + product + ": rendering with it ("),
        std::string::npos)
        << taken.err;
    EXPECT_NE(taken.out.find("  plug-in: " + product + " by "), std::string::npos) << taken.out;
    // The reference names the bundle directly and sets one value: the preset's 1000 and 1 are the
    // defaults, so only the lowpass coefficient differs.
    ToolResult bySet =
        runTool({"--plugin", other.bundle, "--set", "LP coeff=-1", home + "/in.wav", home + "/b.wav"});
    ASSERT_EQ(bySet.exitCode, 0) << bySet.err;
    EXPECT_EQ(readSound(home + "/out.wav").samples, readSound(home + "/b.wav").samples);

    // Both editions are still installed here, so the refusal shows that an explicit --plugin is
    // not overridden by the preset.
    std::vector<std::string> named = {"--plugin", fx.bundle};
    named.insert(named.end(), render.begin(), render.end());
    ToolResult refused = runTool(named, env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is for another plug-in (class id "), std::string::npos) << refused.err;
    EXPECT_NE(
        refused.err.find(": give --plugin " + fs::path(other.bundle).stem().string() + " (" + product + ")"),
        std::string::npos)
        << refused.err;
}

// The name also becomes a scratch folder and a test name, so it must be unique and made of letters
// and digits.
struct BadPreset {
    const char* name;
    // Changes the bytes of a good preset (Lowpass 1 kHz of the fx edition).
    void (*damage)(std::vector<uint8_t>* bytes);
    // A part of the expected stderr, specific enough to show which check refused the file.
    const char* message;
};

// GoogleTest finds this through the type's namespace. Without it a case would be printed as raw
// bytes, with pointers that change from run to run.
void PrintTo(const BadPreset& c, std::ostream* os) { *os << c.name; }

// Writes the lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six
// zeros. The vector must already reach at + 8.
void putU64(std::vector<uint8_t>* b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        (*b)[at + i] = (uint8_t)(v >> (8 * i));
}

// Where the damage goes, in the fx edition's "Lowpass 1 kHz": the header,
// the 'Comp' chunk (the state), then the list with its one entry.
constexpr size_t listAt = testhost::presetHeaderSize + published::stateSize;
constexpr size_t entryAt = listAt + testhost::presetListHeaderSize;
// The sum holds only for a file with one list entry and no controller state; the test checks it
// before doing any damage.
constexpr size_t presetSize = entryAt + testhost::presetEntrySize;

// The first case leaves the bytes alone, since there the plug-in is the wrong one. The others
// damage one thing each, so that an earlier check does not answer for the one meant.
const BadPreset badPresets[] = {
    {"otherEdition", [](std::vector<uint8_t>*) {}, "is for another plug-in (class id "},
    {"notAPreset", [](std::vector<uint8_t>* b) { std::memcpy(b->data(), "RIFF", 4); },
     "not a VST3 preset file"},
    {"empty", [](std::vector<uint8_t>* b) { b->clear(); }, "not a VST3 preset file"},
    {"version2", [](std::vector<uint8_t>* b) { (*b)[testhost::presetVersionAt] = 2; },
     "a preset file of version 2, not 1"},
    {"classIdNotHex", [](std::vector<uint8_t>* b) { (*b)[testhost::presetClassIdAt] = 'x'; },
     "not 32 hexadecimal digits"},
    {"listOffsetPastTheEnd",
     [](std::vector<uint8_t>* b) { putU64(b, testhost::presetListOffsetAt, presetSize + 1); },
     "chunk list is missing or damaged"},
    {"listIdDamaged", [](std::vector<uint8_t>* b) { (*b)[listAt] = 'X'; },
     "chunk list is missing or damaged"},
    {"listCountTooLarge", [](std::vector<uint8_t>* b) { (*b)[listAt + testhost::presetListCountAt] = 200; },
     "200 entries do not fit"},
    {"chunkPastTheList",
     [](std::vector<uint8_t>* b) {
         // One byte too many makes the chunk run into the list. It still ends inside the file, so
         // comparing with the file's size alone would not catch it.
         putU64(b, entryAt + testhost::presetEntrySizeAt, published::stateSize + 1);
     },
     "'Comp' chunk lies outside the file's data"},
    {"shortChunk",
     [](std::vector<uint8_t>* b) {
         // One value less than statecodec::firstSize. The chunk stays within its bounds, so the
         // container is accepted and the refusal comes from the state.
         putU64(b, entryAt + testhost::presetEntrySizeAt, statecodec::firstSize - statecodec::valueSize);
     },
     "refused the preset's component state"},
    {"noComponentChunk", [](std::vector<uint8_t>* b) { std::memcpy(b->data() + entryAt, "Info", 4); },
     "no 'Comp' chunk"},
    {"stateNotANumber",
     [](std::vector<uint8_t>* b) {
         // Four bytes of the state are replaced and the sizes stay right, so only a look at the
         // value itself can refuse this one.
         const float nan = std::nanf("");
         std::memcpy(b->data() + testhost::presetHeaderSize, &nan, 4);
     },
     "refused the preset's component state"},
};

class BadPresets : public ::testing::TestWithParam<BadPreset> { };

TEST_P(BadPresets, AreRefusedWithAClearMessageAndNothingWritten)
{
    const BadPreset& c = GetParam();
    const std::string dir = scratchFolder(std::string("bad-preset-") + c.name);
    writeSound(dir + "/in.wav", interleave({testSignal(500, 1)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Each case starts from a fresh copy in memory, so the shipped file is not touched.
    std::vector<uint8_t> bytes = bytesOf(presetFolder(testhost::fxModule) + "/Lowpass 1 kHz.vstpreset");
    // Had the layout changed, the offsets above would hit other fields and the cases would test
    // something else, so the test stops here.
    ASSERT_EQ(bytes.size(), presetSize) << "the layout the cases damage: header, state, list of one entry";
    c.damage(&bytes);
    writeText(dir + "/bad.vstpreset", textOf(bytes));
    const std::string plugin =
        std::string(c.name) == "otherEdition" ? testhost::moduleFiles[1].bundle : testhost::fxModule.bundle;
    ToolResult r =
        runTool({"--plugin", plugin, "--preset", dir + "/bad.vstpreset", dir + "/in.wav", dir + "/out.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Neither an output nor a leftover temporary file may remain next to the two files the test
    // wrote.
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"bad.vstpreset", "in.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPresets, ::testing::ValuesIn(badPresets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
