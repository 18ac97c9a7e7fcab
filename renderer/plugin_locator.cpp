// SPDX-License-Identifier: MIT
// Bundle layout and host search folders on Linux.
#include "plugin_locator.h"

#include <cstdlib>
#include <filesystem>

namespace renderer {

namespace fs = std::filesystem;

namespace {

// The folder hosts on this processor look in (cmake/arch_flags.cmake).
constexpr const char* architectureFolder = IIR1_LINUX_BUNDLE_FOLDER;

// The length test comes first because the sizes are unsigned: for a shorter s the subtraction
// would wrap and compare would throw. Case counts here, so locatePlugin turns "Foo.VST3" into
// "Foo.VST3.vst3".
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// An unset or empty HOME drops the user's entry instead of yielding "/.vst3" at the root. The
// order matters, since locatePlugin stops at the first folder that has the module.
std::vector<std::string> hostSearchFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    if (home && *home)
        folders.push_back(std::string(home) + "/.vst3");
    folders.push_back("/usr/lib/vst3");
    folders.push_back("/usr/local/lib/vst3");
    return folders;
}

std::string moduleInBundle(const std::string& bundle)
{
    fs::path b = fs::path(bundle).lexically_normal();
    // A trailing slash leaves an empty last component, and with it an empty stem. For
    // "/x/Foo.vst3/" the parent is "/x/Foo.vst3", so the module is named Foo.so.
    if (b.filename().empty())
        b = b.parent_path();
    return (b / "Contents" / architectureFolder / (b.stem().string() + ".so")).string();
}

bool locatePlugin(const std::string& what, std::string* moduleFile, std::string* error)
{
    std::error_code ec;
    // The error_code overloads keep the file system calls from throwing; a failed query simply
    // counts as "not there".
    const bool isPath = what.find('/') != std::string::npos || fs::exists(what, ec);
    if (isPath) {
        if (fs::is_directory(what, ec)) {
            std::string file = moduleInBundle(what);
            if (!fs::is_regular_file(file, ec)) {
                *error = "the bundle " + what + " has no module for this machine (looked for " + file + ")";
                return false;
            }
            *moduleFile = file;
            return true;
        }
        if (!fs::exists(what, ec)) {
            *error = "no plug-in at " + what;
            return false;
        }
        *moduleFile = what;
        // Anything that exists and is not a folder is passed on as the module itself, its contents
        // unchecked.
        return true;
    }

    const std::string bundleName = endsWith(what, ".vst3") ? what : what + ".vst3";
    std::string looked;
    for (const std::string& folder : hostSearchFolders()) {
        std::string file = moduleInBundle(folder + "/" + bundleName);
        if (fs::is_regular_file(file, ec)) {
            *moduleFile = file;
            return true;
        }
        looked += "\n  " + folder;
    }
    *error = "no plug-in " + bundleName + " in the folders hosts search:" + looked +
        "\n(install it with scripts/install.sh, or give its bundle with --plugin PATH)";
    return false;
}

}  // namespace renderer
