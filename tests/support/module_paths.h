// SPDX-License-Identifier: MIT
// The module files a suite loads: those of the module set it was built
// for, one per edition (cmake/module_suites.cmake writes them into
// module_files.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace testhost {

struct ModuleFile {
    const char* edition;  // its name in editions/editions.json
    const char* path;     // the module file
    const char* bundle;   // its NAME.vst3 folder
};

#include "module_files.h"

inline constexpr std::size_t editionCount = sizeof moduleFiles / sizeof moduleFiles[0];
static_assert(editionCount >= 2, "the tests load two editions side by side");

// The module file of the edition named so; the first when none is.
constexpr const ModuleFile& moduleFileOf(std::string_view edition)
{
    for (const ModuleFile& m : moduleFiles) {
        if (edition == m.edition)
            return m;
    }
    return moduleFiles[0];
}

// The fx edition, which the tests that need only one edition load.
inline constexpr const ModuleFile& fxModule = moduleFileOf("fx");

}  // namespace testhost
