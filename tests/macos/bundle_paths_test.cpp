// SPDX-License-Identifier: MIT
// The directories the macOS modules record at their first entry, read
// from their own variables (found in the symbol table, never exported):
// inside the bundle, reached directly or through a symbolic link to the
// executable or to the whole bundle; freed again at the last exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "edition_tests.h"
#include "macho_image.h"
#include "module_paths.h"

namespace {

namespace fs = std::filesystem;
using testhost::ModuleFile;

class BundlePaths : public ::testing::TestWithParam<ModuleFile> {
protected:
    void SetUp() override
    {
        scratch = fs::path(TEST_SCRATCH_DIR) /
            ("paths-" + std::string(GetParam().edition) + "-" + std::to_string(getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

TEST_P(BundlePaths, FirstEntryRecordsTheTargetsDirectories)
{
    const fs::path bundle = fs::canonical(GetParam().bundle);
    const std::string bindir = (bundle / "Contents" / "MacOS").string();
    const std::string datadir = (bundle / "Contents" / "Resources").string();
    const fs::path name = fs::path(GetParam().path).filename();
    fs::create_symlink(fs::canonical(GetParam().path), scratch / "linked");
    fs::create_directory_symlink(bundle, scratch / "linked.vst3");

    for (const fs::path& path : {fs::path(GetParam().path), scratch / "linked",
                                 scratch / "linked.vst3" / "Contents" / "MacOS" / name}) {
        SCOPED_TRACE(path.string());
        std::string error;
        testhost::MachOImage* image = testhost::machoLoad(path.string(), &error);
        ASSERT_NE(image, nullptr) << error;
        auto entry = reinterpret_cast<bool (*)(void*)>(testhost::machoExport(image, "_bundleEntry"));
        auto exit = reinterpret_cast<bool (*)()>(testhost::machoExport(image, "_bundleExit"));
        auto* refs = static_cast<int32*>(testhost::machoSymbol(image, "_refs"));
        auto* bin = static_cast<char**>(testhost::machoSymbol(image, "_bindir"));
        auto* data = static_cast<char**>(testhost::machoSymbol(image, "_datadir"));
        ASSERT_TRUE(entry && exit && refs && bin && data);

        EXPECT_EQ(*bin, nullptr);
        ASSERT_TRUE(entry(nullptr));
        EXPECT_EQ(*refs, 1);
        ASSERT_TRUE(*bin && *data);
        EXPECT_EQ(std::string(*bin), bindir);
        EXPECT_EQ(std::string(*data), datadir);
        // A second entry keeps the first paths; the last exit frees them.
        const char* held = *bin;
        EXPECT_TRUE(entry(nullptr));
        EXPECT_EQ(*bin, held);
        EXPECT_TRUE(exit());
        EXPECT_EQ(*bin, held);
        EXPECT_FALSE(exit());
        EXPECT_EQ(*refs, 0);
        EXPECT_EQ(*bin, nullptr);
        EXPECT_EQ(*data, nullptr);
        testhost::machoUnload(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, BundlePaths, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
