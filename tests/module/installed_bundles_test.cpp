// SPDX-License-Identifier: MIT
// The install rules: `cmake --install` of this build into a scratch
// prefix gives both bundles, complete and loadable from there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editions.h"
#include "module.h"

namespace {

namespace fs = std::filesystem;

// The whole file, or "" when it cannot be read.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InstalledBundles, InstallIntoAPrefixGivesLoadableBundles)
{
    fs::path prefix = fs::path(TEST_SCRATCH_DIR) / ("install-" + std::to_string(getpid()));
    fs::remove_all(prefix);
    // An absolute install folder (a user's own ~/.vst3, say) is staged
    // under the scratch prefix too, so the test never writes outside it.
    const bool absolute = fs::path(VST3_INSTALL_DIR).is_absolute();
    std::string command = (absolute ? "DESTDIR='" + prefix.string() + "' " : std::string()) + "'" +
        CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --component plugins --prefix '" + prefix.string() +
        "' >/dev/null";
    ASSERT_EQ(system(command.c_str()), 0) << command;

    fs::path folder =
        absolute ? prefix / fs::path(VST3_INSTALL_DIR).relative_path() : prefix / VST3_INSTALL_DIR;
    for (const EditionExpectation& e : editionExpectations) {
        std::string name = std::string("kx_example_") + e.file.edition + "_iir1";
        SCOPED_TRACE(name);
        fs::path bundle = folder / (name + ".vst3");
        fs::path so = bundle / "Contents" / IIR1_LINUX_BUNDLE_FOLDER / (name + ".so");
        EXPECT_TRUE(fs::is_directory(bundle / "Contents" / "Resources"));
        // The metadata hosts read without loading, exactly as built.
        fs::path info = fs::path("Contents") / "Resources" / "moduleinfo.json";
        EXPECT_EQ(fileBytes(bundle / info), fileBytes(fs::path(e.file.bundle) / info));
        EXPECT_FALSE(fileBytes(bundle / info).empty());
        ASSERT_TRUE(fs::is_regular_file(so));
        testhost::Module module(so.string());
        ASSERT_TRUE(module.entered()) << module.error();
        auto classes = module.classes();
        ASSERT_EQ(classes.size(), 2u);
        EXPECT_EQ(classes[0].name, e.productName);
        EXPECT_TRUE(module.createProcessor());
        EXPECT_TRUE(module.createController());
    }
    fs::remove_all(prefix);
}

}  // namespace
