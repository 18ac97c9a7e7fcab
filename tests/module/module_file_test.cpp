// SPDX-License-Identifier: MIT
// The built files as a host's loader meets them: bundle layout, the
// exported symbols and the shared libraries they need.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editions.h"

namespace {

namespace fs = std::filesystem;

// Output of a shell command; fails the test if it cannot run or fails.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << ":\n" << out;
    return out;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

class ModuleFile : public ::testing::TestWithParam<EditionExpectation> {
protected:
    std::string path = GetParam().file.path;
};

TEST_P(ModuleFile, SitsInABundleOfTheSameName)
{
    std::string name = std::string("kx_example_") + GetParam().file.edition + "_iir1";
    fs::path file(path);
    EXPECT_EQ(file.filename(), name + ".so");
    EXPECT_EQ(file.parent_path().filename(), IIR1_LINUX_BUNDLE_FOLDER);
    EXPECT_EQ(file.parent_path().parent_path().filename(), "Contents");
    fs::path bundle = file.parent_path().parent_path().parent_path();
    EXPECT_EQ(bundle.filename(), name + ".vst3");
    EXPECT_EQ(fs::canonical(bundle), fs::canonical(GetParam().file.bundle));
    EXPECT_TRUE(fs::is_directory(bundle / "Contents" / "Resources"));
}

TEST_P(ModuleFile, ExportsExactlyItsEntryPoints)
{
    std::istringstream lines(run("nm -D --defined-only " + shellQuoted(path)));
    std::set<std::string> exported;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            exported.insert(name);
    }
    std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    expected.insert(GetParam().extraExports.begin(), GetParam().extraExports.end());
    EXPECT_EQ(exported, expected);
}

// The libraries every glibc since 2.17 has, and no search path of our
// own: the system's copies are the ones loaded.
TEST_P(ModuleFile, NeedsOnlyLibcLibmAndLibdl)
{
#if defined(MODULE_TESTS_SANITIZED)
    GTEST_SKIP() << "sanitizer builds legitimately need the sanitizer runtime";
#endif
    std::istringstream lines(run("readelf -d " + shellQuoted(path)));
    std::set<std::string> needed;
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("(RPATH)"), std::string::npos) << line;
        EXPECT_EQ(line.find("(RUNPATH)"), std::string::npos) << line;
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        size_t open = line.find('['), close = line.find(']');
        ASSERT_NE(open, std::string::npos);
        needed.insert(line.substr(open + 1, close - open - 1));
    }
    EXPECT_TRUE(needed.count("libc.so.6")) << "no libc among the needed libraries";
    for (const std::string& lib : needed)
        EXPECT_TRUE(lib == "libc.so.6" || lib == "libm.so.6" || lib == "libdl.so.2") << "needs " << lib;
}

// {major, minor} of every GLIBC_x.y[.z] named in text.
std::vector<std::pair<int, int>> glibcVersionsIn(const std::string& text)
{
    std::vector<std::pair<int, int>> versions;
    for (size_t at = text.find("GLIBC_"); at != std::string::npos; at = text.find("GLIBC_", at + 1)) {
        int major = 0, minor = 0;
        if (sscanf(text.c_str() + at, "GLIBC_%d.%d", &major, &minor) == 2)
            versions.push_back({major, minor});
    }
    return versions;
}

// Every import, and every version the file says it needs, is one that
// glibc 2.17 already had: the module loads on any system since.
TEST_P(ModuleFile, ImportsNothingNewerThanGlibc217)
{
    std::string tables = run("readelf -W --dyn-syms -V " + shellQuoted(path));
    std::vector<std::pair<int, int>> versions = glibcVersionsIn(tables);
    EXPECT_FALSE(versions.empty()) << tables;
    for (auto [major, minor] : versions)
        EXPECT_TRUE(major < 2 || (major == 2 && minor <= 17))
            << "needs GLIBC_" << major << "." << minor << ":\n"
            << tables;
}

// The functions the file imports, exactly: these are what every module so
// far has needed from the system, and a change of code that is meant to
// change nothing of the module's behaviour leaves them as they are. A new
// one needs a reason (and must be in glibc 2.17 and in the macOS stub).
TEST_P(ModuleFile, ImportsExactlyTheFunctionsItAlwaysHas)
{
#if defined(MODULE_TESTS_SANITIZED)
    GTEST_SKIP() << "sanitizer builds import the sanitizer runtime's functions";
#endif
    std::istringstream lines(run("nm -D --undefined-only " + shellQuoted(path)));
    std::set<std::string> imported;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type, name;
        // Weak references (w) are the toolchain's start-up hooks, not calls of ours.
        if (fields >> type >> name && type == "U")
            imported.insert(name.substr(0, name.find('@')));
    }
#if defined(__aarch64__)
    // GCC's outline atomics ask the processor's features once.
    imported.erase("__getauxval");
#endif
    const std::set<std::string> expected = {"calloc", "dladdr", "exp",     "free",     "log",
                                            "malloc", "memcpy", "memset",  "realpath", "sched_yield",
                                            "strdup", "strlen", "strrchr", "vsnprintf"};
    EXPECT_EQ(imported, expected);
}

// Nothing the file imports is versioned by the C++ runtime or libgcc: a
// host whose system has an older C++ runtime must still load it.
TEST_P(ModuleFile, ReferencesNoCxxRuntimeVersions)
{
    std::string symbols = run("nm -D --undefined-only " + shellQuoted(path));
    EXPECT_EQ(symbols.find("GLIBCXX"), std::string::npos) << symbols;
    EXPECT_EQ(symbols.find("CXXABI"), std::string::npos) << symbols;
    EXPECT_EQ(symbols.find("@GCC_"), std::string::npos) << symbols;
}

INSTANTIATE_TEST_SUITE_P(Editions, ModuleFile, ::testing::ValuesIn(editionExpectations), EditionName());

}  // namespace
