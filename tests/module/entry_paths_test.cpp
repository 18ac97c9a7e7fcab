// SPDX-License-Identifier: MIT
// The directories the first entry records, observed through test-only
// builds of the entry code (one with the Linux entry names, one with the
// macOS names) that sit in bundles of their own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module.h"

namespace {

namespace fs = std::filesystem;
using testhost::EntryNames;
using testhost::Module;

struct ProbeVariant {
    const char* name;
    const char* path;
    EntryNames names;
    EntryNames absentNames;
};

void PrintTo(const ProbeVariant& v, std::ostream* os) { *os << v.name; }

// Beside the cross-built macOS modules the one probe is a Mach-O bundle
// with its executable in Contents/MacOS; the Linux build has both names.
#if !defined(PROBE_BIN_FOLDER)
#define PROBE_BIN_FOLDER IIR1_LINUX_BUNDLE_FOLDER
#endif

const ProbeVariant probeVariants[] = {
#if defined(ENTRY_PROBE_MODULE)
    {"linux", ENTRY_PROBE_MODULE, {"ModuleEntry", "ModuleExit"}, testhost::macEntryNames},
#endif
    {"macos", ENTRY_PROBE_MAC_MODULE, testhost::macEntryNames, {"ModuleEntry", "ModuleExit"}},
};

// The probe's accessors, taken from a loaded probe module.
struct Probe {
    explicit Probe(const Module& m)
    {
        refs = reinterpret_cast<int (*)()>(m.symbol("probeRefs"));
        bindir = reinterpret_cast<const char* (*)()>(m.symbol("probeBindir"));
        datadir = reinterpret_cast<const char* (*)()>(m.symbol("probeDatadir"));
        lookups = reinterpret_cast<int (*)()>(m.symbol("probeLookups"));
        fail = reinterpret_cast<void (*)(int)>(m.symbol("probeFail"));
        freedList = reinterpret_cast<int (*)(void**, int)>(m.symbol("probeFreed"));
        lastRealpath = reinterpret_cast<void* (*)()>(m.symbol("probeLastRealpath"));
        lastStrdup = reinterpret_cast<void* (*)()>(m.symbol("probeLastStrdup"));
        resetCounts = reinterpret_cast<void (*)()>(m.symbol("probeResetCounts"));
        canonicalName = reinterpret_cast<void (*)(const char*)>(m.symbol("probeCanonicalName"));
    }
    bool complete() const
    {
        return refs && bindir && datadir && lookups && fail && freedList && lastRealpath && lastStrdup &&
            resetCounts && canonicalName;
    }
    std::vector<void*> freed() const
    {
        void* out[8];
        int n = freedList(out, 8);
        return std::vector<void*>(out, out + (n < 8 ? n : 8));
    }
    int (*refs)();
    const char* (*bindir)();
    const char* (*datadir)();
    int (*lookups)();
    void (*fail)(int);
    int (*freedList)(void**, int);
    void* (*lastRealpath)();
    void* (*lastStrdup)();
    void (*resetCounts)();
    void (*canonicalName)(const char*);
};

enum { failNone, failDladdr, failRealpath, failStrdup, failMalloc, failNoFileName };

std::string text(const char* s) { return s ? s : "(null)"; }

// The bundle folder NAME.vst3 above the probe file, canonical.
fs::path bundleOf(const char* modulePath)
{
    return fs::canonical(modulePath).parent_path().parent_path().parent_path();
}

class EntryPaths : public ::testing::TestWithParam<ProbeVariant> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(probe.complete());
        bundle = bundleOf(GetParam().path);
        expectedBindir = (bundle / "Contents" / PROBE_BIN_FOLDER).string();
        expectedDatadir = (bundle / "Contents" / "Resources").string();
    }
    Module module{GetParam().path, false, GetParam().names};
    Probe probe{module};
    fs::path bundle;
    std::string expectedBindir, expectedDatadir;
};

TEST_P(EntryPaths, ExportsOnlyItsOwnSystemsNames)
{
    EXPECT_NE(module.symbol(GetParam().names.entry), nullptr);
    EXPECT_NE(module.symbol(GetParam().names.exit), nullptr);
    EXPECT_EQ(module.symbol(GetParam().absentNames.entry), nullptr);
    EXPECT_EQ(module.symbol(GetParam().absentNames.exit), nullptr);
}

TEST_P(EntryPaths, FirstEntryRecordsModuleAndResourcesDirectories)
{
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_EQ(probe.bindir(), nullptr);
    ASSERT_TRUE(module.enter());
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(text(probe.bindir()), expectedBindir);
    EXPECT_EQ(text(probe.datadir()), expectedDatadir);
}

TEST_P(EntryPaths, LaterEntriesKeepTheFirstPathsUntilTheLastExit)
{
    ASSERT_TRUE(module.enter());
    const char* bindir = probe.bindir();
    const char* datadir = probe.datadir();
    probe.resetCounts();
    // Even a lookup that would now fail is not repeated.
    probe.fail(failDladdr);
    EXPECT_TRUE(module.enter());
    EXPECT_EQ(probe.lookups(), 0);
    EXPECT_EQ(probe.refs(), 2);
    EXPECT_EQ(probe.bindir(), bindir);
    EXPECT_EQ(probe.datadir(), datadir);
    probe.fail(failNone);

    EXPECT_TRUE(module.exit());
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(probe.bindir(), bindir);
    EXPECT_TRUE(probe.freed().empty());

    EXPECT_FALSE(module.exit());
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_EQ(probe.bindir(), nullptr);
    EXPECT_EQ(probe.datadir(), nullptr);
    EXPECT_EQ(probe.freed(), (std::vector<void*>{(void*)bindir, (void*)datadir}));

    // Entered again, the paths are derived anew.
    probe.resetCounts();
    ASSERT_TRUE(module.enter());
    EXPECT_EQ(probe.lookups(), 1);
    EXPECT_EQ(text(probe.bindir()), expectedBindir);
}

TEST_P(EntryPaths, ExitWithoutEntryFreesNothing)
{
    probe.resetCounts();
    EXPECT_FALSE(module.exit());
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_TRUE(probe.freed().empty());
    EXPECT_TRUE(module.enter());
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_FALSE(module.exit());
    EXPECT_FALSE(module.exit());
    EXPECT_EQ(probe.refs(), 0);
}

// A failed first entry reports false, stays not entered, frees exactly
// what it had made so far, and the next entry starts over.
TEST_P(EntryPaths, FailuresOfTheFirstEntry)
{
    struct Case {
        const char* what;
        int service;
        int freedCount;  // 0: nothing; 1: the canonical path; 2: bindir, then the canonical path
    } cases[] = {
        {"dladdr fails", failDladdr, 0},
        {"dladdr gives no file name", failNoFileName, 0},
        {"realpath fails", failRealpath, 0},
        {"strdup fails", failStrdup, 1},
        {"resources text cannot be allocated", failMalloc, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe.resetCounts();
        probe.fail(c.service);
        EXPECT_FALSE(module.enter());
        probe.fail(failNone);
        EXPECT_EQ(probe.refs(), 0);
        EXPECT_EQ(probe.bindir(), nullptr);
        EXPECT_EQ(probe.datadir(), nullptr);
        std::vector<void*> freed = probe.freed();
        std::vector<void*> expected;
        if (c.freedCount == 1)
            expected = {probe.lastRealpath()};
        if (c.freedCount == 2)
            expected = {probe.lastStrdup(), probe.lastRealpath()};
        EXPECT_EQ(freed, expected);
    }
    ASSERT_TRUE(module.enter());
    EXPECT_EQ(text(probe.datadir()), expectedDatadir);
}

// The two cuts near "/": a module file directly in the root directory has
// no directory above its own, so the first entry fails and frees what it
// made (bindir, then the canonical path) instead of reading past the text.
TEST_P(EntryPaths, CutsNearTheRootDirectory)
{
    struct Case {
        const char* canonical;
        bool entered;
        const char* bindir;
        const char* datadir;
    } cases[] = {
        {"/probe.so", false, nullptr, nullptr},
        {"/vst3/probe.so", true, "/vst3", "/Resources"},
        {"/a/b/probe.so", true, "/a/b", "/a/Resources"},
        {"/a b/x.vst3/probe.so", true, "/a b/x.vst3", "/a b/Resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canonical);
        probe.resetCounts();
        probe.canonicalName(c.canonical);
        bool entered = module.enter();
        probe.canonicalName(nullptr);
        EXPECT_EQ(entered, c.entered);
        if (!c.entered) {
            EXPECT_EQ(probe.refs(), 0);
            EXPECT_EQ(probe.bindir(), nullptr);
            EXPECT_EQ(probe.datadir(), nullptr);
            EXPECT_EQ(probe.freed(), (std::vector<void*>{probe.lastStrdup(), probe.lastRealpath()}));
            continue;
        }
        EXPECT_EQ(probe.refs(), 1);
        EXPECT_EQ(text(probe.bindir()), c.bindir);
        EXPECT_EQ(text(probe.datadir()), c.datadir);
        EXPECT_EQ(probe.freed(), (std::vector<void*>{probe.lastRealpath()}));
        EXPECT_FALSE(module.exit());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, EntryPaths, ::testing::ValuesIn(probeVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A scratch folder of its own per test, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name)
        : path_(fs::path(TEST_SCRATCH_DIR) / (name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reached through a symbolic link (to the file, or to the whole bundle),
// the module reports the directories of the link's target.
// Loaded only through the links: a file already loaded under its own
// name would be found again by the loader under that name.
class EntryThroughLinks : public ::testing::TestWithParam<ProbeVariant> { };

TEST_P(EntryThroughLinks, ReportTheTargetsDirectories)
{
    fs::path bundle = bundleOf(GetParam().path);
    std::string expectedBindir = (bundle / "Contents" / PROBE_BIN_FOLDER).string();
    std::string expectedDatadir = (bundle / "Contents" / "Resources").string();
    ScratchDir scratch(std::string("links-") + GetParam().name);
    fs::path fileLink = scratch.path() / "linked.so";
    fs::create_symlink(fs::canonical(GetParam().path), fileLink);
    fs::path bundleLink = scratch.path() / "linked.vst3";
    fs::create_directory_symlink(bundle, bundleLink);
    fs::path viaBundle = bundleLink / "Contents" / PROBE_BIN_FOLDER / fs::path(GetParam().path).filename();

    for (const fs::path& path : {fileLink, viaBundle}) {
        SCOPED_TRACE(path.string());
        Module linked(path.string(), false, GetParam().names);
        ASSERT_TRUE(linked.loaded()) << linked.error();
        Probe p(linked);
        ASSERT_TRUE(p.complete());
        ASSERT_TRUE(linked.enter());
        EXPECT_EQ(text(p.bindir()), expectedBindir);
        EXPECT_EQ(text(p.datadir()), expectedDatadir);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, EntryThroughLinks, ::testing::ValuesIn(probeVariants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
